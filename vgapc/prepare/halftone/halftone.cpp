/*
 * Turns a fitted picture into the 8-bit file pixels that make a viewer show chosen pair colours.
 * The first step() builds each channel's ramp of reachable light, the picture's linear light and
 * the mask of pixels kept black. Nearest and diffusion finish in that same call, while the eye
 * search takes further calls. These methods meet in `choice`, three ramp indices a pixel, which
 * write_file() turns into levels and then file values; kNone passes the picture through instead.
 * halftone() drives a job to its end for callers that need no slices.
 */
#include "vgapc/prepare/halftone/halftone.h"

#include <math.h>

#include <unordered_map>
#include <vector>

#include "vgapc/prepare/halftone/halftone_colour.h"
#include "vgapc/prepare/halftone/halftone_work.h"

namespace vgapc {

namespace {

// In the order of Halftone's values, since names and values are turned into each other by index.
const char* const kNames[] = {"none", "nearest", "diffusion", "eye"};

// Each channel's ramp index whose light lies nearest `v`.
int nearest_on_ramp(const Ramps& r, int c, double v) {
  int best = 0;
  for (int i = 1; i < r.count[c]; i++)
    if (fabs(r.linear[c][i] - v) < fabs(r.linear[c][best] - v)) best = i;
  return best;
}

// The ramp index of the highest light not above v.
int floor_on_ramp(const Ramps& r, int c, double v) {
  // Relies on the ramp rising with its index. A light below the first entry also gives 0.
  int i = 0;
  while (i + 1 < r.count[c] && r.linear[c][i + 1] <= v) i++;
  return i;
}

void lab_of_linear(const double* rgb, double lab[3]) {
  double xyz[3];
  tone::linear_to_xyz(rgb, xyz);
  tone::xyz_to_lab(xyz, lab);
}

}  // namespace

bool parse_halftone(const std::string& s, Halftone* h) {
  for (int i = 0; i < 4; i++)
    if (s == kNames[i]) {
      *h = (Halftone)i;
      return true;
    }
  return false;
}

const char* halftone_name(Halftone h) { return kNames[(int)h]; }

Ramps ramps_of(const PairColours& p) {
  Ramps r;
  const double* lin = tone::linear_of_8bit();
  for (int c = 0; c < 3; c++) {
    int n = 0;
    int levels = c == 2 ? p.blue_levels : 16;
    for (int l = 0; l < levels; l++) {
      // With 16 blue levels, 0 and 1 look alike, so 1 is left out: the ramp has 15 entries and
      // index 1 stands for level 2. An index is therefore not a level, and r.level is needed to
      // get back.
      if (c == 2 && p.blue_levels == 16 && l == 1) continue;
      // The other two channels at level 0 leave this one's light alone.
      int rgb[3] = {0, 0, 0};
      rgb[c] = l;
      double v = 2 * lin[p.perceived[PairColours::index(rgb[0], rgb[1],
                                                         rgb[2])][c]];
      r.level[c][n] = l;
      // Doubled light above 1 is cut to 1, the brightest linear value a source pixel can have.
      r.linear[c][n] = v > 1 ? 1 : v;
      n++;
    }
    r.count[c] = n;
  }
  return r;
}

HalftoneJob::Work::Work() = default;
HalftoneJob::Work::~Work() = default;

void HalftoneJob::Work::write_file() {
  file.width = width;
  file.height = height;
  file.rgb.resize((size_t)width * height * 3);
  for (size_t p = 0; p < (size_t)width * height; p++) {
    const uint8_t* k = &choice[3 * p];
    Levels l = {(uint8_t)ramps.level[0][k[0]], (uint8_t)ramps.level[1][k[1]],
                (uint8_t)ramps.level[2][k[2]]};
    file_value(viewer, l, &file.rgb[3 * p]);
  }
}

void choose_nearest(HalftoneJob::Work* w) {
  const Ramps& r = w->ramps;
  // Lab of every colour the ramps make, looked up by their indices.
  std::vector<double> lab((size_t)16 * 16 * 16 * 3);
  for (int i = 0; i < r.count[0]; i++)
    for (int j = 0; j < r.count[1]; j++)
      for (int k = 0; k < r.count[2]; k++) {
        double rgb[3] = {r.linear[0][i], r.linear[1][j], r.linear[2][k]};
        lab_of_linear(rgb, &lab[(((size_t)k * 16 + j) * 16 + i) * 3]);
      }
  // CIEDE2000 is not monotone in any one channel, but its nearest lies
  // within a level of the light's own bracket in each: four a channel.
  std::unordered_map<uint32_t, uint32_t> known;
  const double* lin = tone::linear_of_8bit();
  size_t n = (size_t)w->width * w->height;
  for (size_t p = 0; p < n; p++) {
    if (w->fixed[p]) continue;
    const uint8_t* s = &w->fitted.rgb[3 * p];
    uint32_t key = (uint32_t)s[0] << 16 | s[1] << 8 | s[2];
    // Pixels of the same 24-bit colour get the same answer, so the costly search runs once for
    // each distinct colour.
    auto it = known.find(key);
    if (it == known.end()) {
      double rgb[3] = {lin[s[0]], lin[s[1]], lin[s[2]]}, want[3];
      lab_of_linear(rgb, want);
      int lo[3], hi[3];
      for (int c = 0; c < 3; c++) {
        // With f = 5 the search covers indices 4 to 7. The range is cut at the ramp's ends, so f =
        // 0 leaves 0 to 2.
        int f = floor_on_ramp(r, c, rgb[c]);
        lo[c] = f > 0 ? f - 1 : 0;
        hi[c] = f + 2 < r.count[c] ? f + 2 : r.count[c] - 1;
      }
      double best = 1e30;
      uint32_t pick = 0;
      for (int k = lo[2]; k <= hi[2]; k++)
        for (int j = lo[1]; j <= hi[1]; j++)
          for (int i = lo[0]; i <= hi[0]; i++) {
            double d = tone::ciede2000(
                want, &lab[(((size_t)k * 16 + j) * 16 + i) * 3]);
            if (d < best) {
              best = d;
              // Red's index takes the low byte, then green, then blue, the order in which the loop
              // below shifts them out.
              pick = (uint32_t)(i | j << 8 | k << 16);
            }
          }
      it = known.emplace(key, pick).first;
    }
    for (int c = 0; c < 3; c++)
      w->choice[3 * p + c] = (uint8_t)(it->second >> (8 * c));
  }
}

void diffuse(HalftoneJob::Work* w) {
  const Ramps& r = w->ramps;
  // The error rows are W + 2 wide with column x at cell x + 1, so the first and last columns can
  // write past the edge without a bounds test.
  const int W = w->width, H = w->height;
  // Two rows of carried error, in linear light.
  std::vector<double> here((size_t)(W + 2) * 3), below((size_t)(W + 2) * 3);
  for (int y = 0; y < H; y++) {
    bool rightwards = (y & 1) == 0;  // serpentine
    std::fill(below.begin(), below.end(), 0.0);
    for (int i = 0; i < W; i++) {
      int x = rightwards ? i : W - 1 - i;
      int ahead = rightwards ? 1 : -1;
      size_t p = (size_t)y * W + x;
      if (w->fixed[p]) continue;  // what is carried there is dropped
      for (int c = 0; c < 3; c++) {
        double lo = r.linear[c][0], top = r.linear[c][r.count[c] - 1];
        double v = w->target[3 * p + c] + here[(x + 1) * 3 + c];
        // Light the screen cannot reach is not owed to the neighbours.
        v = v < lo ? lo : v > top ? top : v;
        int k = nearest_on_ramp(r, c, v);
        w->choice[3 * p + c] = (uint8_t)k;
        double e = v - r.linear[c][k];
        // Of an error of 0.16, 0.07 goes to the next pixel, and 0.03, 0.05 and 0.01 go to the row
        // below: behind, under and ahead. Using `ahead` mirrors the pattern on leftward rows.
        here[(x + 1 + ahead) * 3 + c] += e * 7 / 16;
        below[(x + 1 - ahead) * 3 + c] += e * 3 / 16;
        below[(x + 1) * 3 + c] += e * 5 / 16;
        below[(x + 1 + ahead) * 3 + c] += e * 1 / 16;
      }
    }
    // The row below becomes the current one; the used row is cleared at the top of the next pass.
    here.swap(below);
  }
}

HalftoneJob::HalftoneJob(Viewer v, const Picture& fitted,
                         const HalftoneOptions& o)
    : work_(new Work) {
  Work& w = *work_;
  w.viewer = v;
  w.options = o;
  w.fitted = fitted;
  w.width = fitted.width;
  w.height = fitted.height;
}

// Defined here because the header only declares Work, and unique_ptr needs the complete type to
// delete it.
HalftoneJob::~HalftoneJob() = default;

bool HalftoneJob::step() {
  Work& w = *work_;
  if (w.done) return false;
  if (w.options.method == Halftone::kNone) {
    w.file = w.fitted;
    w.done = true;
    w.progress = 1;
    return false;
  }
  if (w.stage == 0) {
    w.pairs = &pair_colours(w.viewer);
    w.ramps = ramps_of(*w.pairs);
    size_t n = (size_t)w.width * w.height * 3;
    const double* lin = tone::linear_of_8bit();
    w.target.resize(n);
    for (size_t i = 0; i < n; i++) w.target[i] = lin[w.fitted.rgb[i]];
    w.choice.assign(n, 0);
    const HalftoneOptions& o = w.options;
    w.fixed.assign((size_t)w.width * w.height, 0);
    // Pixels outside the rectangle keep the index 0 assigned above in each channel, because the
    // methods skip fixed ones. With a width of 0 nothing is fixed.
    if (o.width > 0)
      for (int y = 0; y < w.height; y++)
        for (int x = 0; x < w.width; x++)
          w.fixed[(size_t)y * w.width + x] =
              x < o.x || x >= o.x + o.width || y < o.y || y >= o.y + o.height;
    if (w.options.method == Halftone::kNearest)
      choose_nearest(&w);
    else if (w.options.method == Halftone::kDiffusion)
      diffuse(&w);
    w.stage = 1;
    if (w.options.method == Halftone::kEye) {
      w.pool.reset(new RowPool(w.options.threads));
      // The search's constructor reads the target, ramps, mask and choices and blurs on the pool,
      // so all of these must be ready first.
      w.eye.reset(new EyeSearch(&w));
      w.progress = 0.05;
      return true;
    }
  } else if (w.eye && w.eye->step()) {
    // Setting up counts as the first 0.05, so a search half done reports 0.05 + 0.95 * 0.5 =
    // 0.525.
    w.progress = 0.05 + 0.95 * w.eye->progress();
    return true;
  }
  w.write_file();
  // The search runs its passes on the pool, so it is released first.
  w.eye.reset();
  w.pool.reset();
  w.done = true;
  w.progress = 1;
  return false;
}

double HalftoneJob::progress() const { return work_->progress; }

const Picture& HalftoneJob::result() const { return work_->file; }

bool halftone(Viewer v, const Picture& fitted, const HalftoneOptions& o,
              Picture* file, const std::function<bool(double done)>& progress) {
  HalftoneJob job(v, fitted, o);
  // step() returns false on the slice that finishes, so the loop reports only unfinished shares
  // and the full share follows it.
  while (job.step())
    if (progress && !progress(job.progress())) return false;
  if (progress) progress(1);
  *file = job.result();
  return true;
}

}  // namespace vgapc
