// The search against the eye: levels moved, pixel by pixel, to lower a
// model of S-CIELAB's difference between the screen and the source.
//
// The model: the error (screen minus source) in the opponent colour planes
// of S-CIELAB, each plane blurred by its filters, and weighed at every
// pixel by CIEDE2000 there (CIELAB's Jacobian at the blurred colour and
// CIEDE2000 near it as a quadratic form), so that the
// sum of squared, weighed, blurred errors stands for the figure. The
// filters are linear, so a move at one pixel changes the sum through the
// gradient (the weighed error blurred once more) and a curvature worked out
// once. Pixels move a quarter at a time (a 2 x 2 lattice), each against the
// gradient left by the last quarter; the curvature counts the lattice's
// other pixels moving alike, and a quarter that raises the model's sum is
// taken back and tried again more cautiously. The metric is worked out anew
// every round at the midpoint of the blurred source and screen, a large
// difference's square divided by it. Single moves end in moves of 2 x 2
// blocks.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "vgapc/prepare/halftone/halftone_colour.h"
#include "vgapc/prepare/halftone/halftone_work.h"

namespace vgapc {

namespace {

// Poirson and Wandell's opponent planes from XYZ (luminance, red-green,
// blue-yellow), as the comparison sheet takes them.
constexpr double kOpponent[3][3] = {
    {0.279, 0.72, -0.107}, {-0.449, 0.29, 0.077}, {0.086, -0.59, 0.501}};

struct Gaussian {
  double weight, spread;  // exp(-(x^2 + y^2) / spread^2), spread in degrees
};
constexpr Gaussian kFilters[3][3] = {
    {{0.921, 0.0283}, {0.105, 0.133}, {-0.108, 4.336}},
    {{0.531, 0.0392}, {0.330, 0.494}, {0, 1}},
    {{0.488, 0.0536}, {0.371, 0.386}, {0, 1}}};
constexpr int kFilterCount[3] = {3, 2, 2};

constexpr int kReach = 3;       // the farthest a level moves in the first round
constexpr int kRounds = 4;       // rounds of single moves, of four quarters
constexpr int kBlockRounds = 6;  // then rounds of block moves, of four groups
// Each pixel of a block moves to one of its best few single moves.
constexpr int kBlockChoices = 5;
constexpr double kBlockCaution = 0.25;  // where block moves begin
constexpr double kVisibleFlicker = 0.1;
constexpr double kLeastCaution = 1.0 / 64;
// A round that moves fewer than one pixel in this many has settled.
constexpr size_t kSettled = 1000;
constexpr double kLeastDifference = 4;  // below it, plain squares

struct Component {
  double weight;  // of the plane's filters summing to 1
  double sd[2];   // pixels, x and y
  std::vector<double> taps[2];  // sampled, where narrow enough to convolve
};

constexpr double kWidestTaps = 3;  // deviations beyond: running boxes


using tone::invert3;
using tone::mirror;

// Blurs `n` values (stride `step`) in place with a Gaussian: sampled when
// narrow, three running boxes of the same variance when wide.
void blur_line(double* v, int n, int step, double sd,
               const std::vector<double>& k, std::vector<double>* pad) {
  if (!k.empty()) {
    int r = (int)k.size() / 2;
    pad->resize(n + 2 * r);
    for (int i = 0; i < n + 2 * r; i++)
      (*pad)[i] = v[(size_t)mirror(i - r, n) * step];
    for (int i = 0; i < n; i++) v[(size_t)i * step] = 0;
    // Tap by tap, so that the inner loop runs along the line (SIMD).
    for (int j = 0; j <= 2 * r; j++) {
      const double kj = k[j], *from = pad->data() + j;
      for (int i = 0; i < n; i++) v[(size_t)i * step] += kj * from[i];
    }
    return;
  }
  int w = (int)(sqrt(4 * sd * sd + 1) + 0.5) | 1;
  int h = w / 2;
  std::vector<double> line(n);
  for (int i = 0; i < n; i++) line[i] = v[(size_t)i * step];
  for (int pass = 0; pass < 3; pass++) {
    pad->resize(n + 2 * h + 1);
    for (int i = 0; i < n + 2 * h; i++) (*pad)[i] = line[mirror(i - h, n)];
    double s = 0;
    for (int j = 0; j < w; j++) s += (*pad)[j];
    for (int i = 0; i < n; i++) {
      line[i] = s / w;
      s += (*pad)[i + w] - (*pad)[i];
    }
  }
  for (int i = 0; i < n; i++) v[(size_t)i * step] = line[i];
}


// Blurs columns x0..x1-1 of a W x H plane along y, from `in` to `out`
// (which may not be `in`), row by row so that the inner loops run along
// the rows (SIMD) and through memory in order.
void blur_columns(const double* in, double* out, int W, int H, int x0,
                  int x1, double sd, const std::vector<double>& k) {
  const int n = x1 - x0;
  if (!k.empty()) {
    int r = (int)k.size() / 2;
    for (int y = 0; y < H; y++) {
      double* o = out + (size_t)y * W + x0;
      for (int x = 0; x < n; x++) o[x] = 0;
      for (int j = -r; j <= r; j++) {
        const double kj = k[j + r];
        const double* from = in + (size_t)mirror(y + j, H) * W + x0;
        for (int x = 0; x < n; x++) o[x] += kj * from[x];
      }
    }
    return;
  }
  int w = (int)(sqrt(4 * sd * sd + 1) + 0.5) | 1, h = w / 2;
  std::vector<double> a((size_t)n * H), b((size_t)n * H), sum(n);
  for (int y = 0; y < H; y++)
    memcpy(&a[(size_t)y * n], in + (size_t)y * W + x0, n * sizeof(double));
  for (int pass = 0; pass < 3; pass++) {
    std::fill(sum.begin(), sum.end(), 0.0);
    for (int j = -h; j <= h; j++) {
      const double* row = &a[(size_t)mirror(j, H) * n];
      for (int x = 0; x < n; x++) sum[x] += row[x];
    }
    for (int y = 0; y < H; y++) {
      double* o = &b[(size_t)y * n];
      const double* enter = &a[(size_t)mirror(y + h + 1, H) * n];
      const double* leave = &a[(size_t)mirror(y - h, H) * n];
      for (int x = 0; x < n; x++) {
        o[x] = sum[x] / w;
        sum[x] += enter[x] - leave[x];
      }
    }
    a.swap(b);
  }
  for (int y = 0; y < H; y++)
    memcpy(out + (size_t)y * W + x0, &a[(size_t)y * n], n * sizeof(double));
}

}  // namespace

struct EyeSearch::State {
  HalftoneJob::Work* w;
  int W = 0, H = 0;
  size_t N = 0;
  double T[3][3];     // linear RGB to opponent
  double back[3][3];  // opponent to XYZ
  std::vector<Component> filters[3];
  double inner[3][3];     // <K_j, K_k>, the curvature of one pixel's move
  double lattice[3][3];   // the same with the quarter's other pixels
  // A move's blur against its right, lower and lower right neighbour's.
  double beside[3][3][3];
  double caution = 1;     // how much of the lattice is taken to move alike
  std::vector<double> source_opp[3], error[3], blurred[3], grad[3];
  std::vector<double> source_blur[3];
  // Reused from call to call: fresh ones of this size cost page faults.
  std::vector<double> blur_rows, blur_columns_out, weighed[3];
  std::vector<uint8_t> before;  // a phase's start, to go back to
  std::vector<double> kept[3][3];  // error, blurred, gradient there
  std::vector<double> metric;  // 6 a pixel: m00 m01 m02 m11 m12 m22
  int round = 0, quarter = 0;
  double model = 0;
  int moved_in_round = 0;
  int retries = 0;
  // Pixels the next round visits: near the last round's moves, since the
  // gradient changes little elsewhere. All of them when a kind of move
  // begins.
  std::vector<uint8_t> active, changed;
  void next_active(bool all);

  void blur(std::vector<double>* plane, int c, std::vector<double>* out);
  void opponent_of(const double rgb[3], double o[3]) const {
    for (int i = 0; i < 3; i++)
      o[i] = T[i][0] * rgb[0] + T[i][1] * rgb[1] + T[i][2] * rgb[2];
  }
  void screen_opp(size_t p, double o[3]) const {
    const Ramps& r = w->ramps;
    const uint8_t* k = &w->choice[3 * p];
    double rgb[3] = {r.linear[0][k[0]], r.linear[1][k[1]], r.linear[2][k[2]]};
    opponent_of(rgb, o);
  }
  bool flickers(const uint8_t* k) const {
    const Ramps& r = w->ramps;
    return w->pairs->flicker[PairColours::index(r.level[0][k[0]],
                                                r.level[1][k[1]],
                                                r.level[2][k[2]])] >
           kVisibleFlicker;
  }
  double total() const;
  void diffuse_colour();
  void relinearise();
  void gradient();
  // Sets g to the gradient and q to the curvature of moves at p, in linear
  // RGB.
  void move_cost(size_t p, const double curve[3][3], double g[3],
                 double q[3][3]) const;
  int search_quarter();
  int search_blocks(int group);
  // Moves pixel p to ramp indices k, keeping its error.
  void set_choice(size_t p, const int k[3]) {
    for (int c = 0; c < 3; c++) w->choice[3 * p + c] = (uint8_t)k[c];
    changed[p] = 1;
    double o[3];
    screen_opp(p, o);
    for (int c = 0; c < 3; c++) error[c][p] = o[c] - source_opp[c][p];
  }
};

void EyeSearch::State::blur(std::vector<double>* plane, int c,
                            std::vector<double>* out) {
  out->resize(N);
  std::vector<double>& o = *out;
  std::vector<double>& t = blur_rows;
  std::vector<double>& u = blur_columns_out;
  u.resize(N);
  bool first = true;
  for (const Component& g : filters[c]) {
    t = *plane;
    w->pool->rows(H, [&](int y0, int y1) {
      std::vector<double> pad;
      for (int y = y0; y < y1; y++)
        blur_line(&t[(size_t)y * W], W, 1, g.sd[0], g.taps[0], &pad);
    });
    w->pool->rows(W, [&](int x0, int x1) {
      blur_columns(t.data(), u.data(), W, H, x0, x1, g.sd[1], g.taps[1]);
    });
    w->pool->rows(H, [&](int y0, int y1) {
      for (size_t p = (size_t)y0 * W; p < (size_t)y1 * W; p++)
        o[p] = (first ? 0.0 : o[p]) + g.weight * u[p];
    });
    first = false;
  }
}

double EyeSearch::State::total() const {
  double q = 0;
  for (size_t p = 0; p < N; p++) {
    const double* m = &metric[6 * p];
    double a = blurred[0][p], b = blurred[1][p], c = blurred[2][p];
    q += m[0] * a * a + m[3] * b * b + m[5] * c * c +
         2 * (m[1] * a * b + m[2] * a * c + m[4] * b * c);
  }
  if (w->options.flicker > 0)
    for (size_t p = 0; p < N; p++)
      if (flickers(&w->choice[3 * p])) q += w->options.flicker;
  return q;
}

void EyeSearch::State::relinearise() {
  w->pool->rows(H, [&](int y0, int y1) {
    for (size_t p = (size_t)y0 * W; p < (size_t)y1 * W; p++) {
      double o[3], xyz[3], lab[3];
      for (int c = 0; c < 3; c++) o[c] = source_blur[c][p] + blurred[c][p] / 2;
      for (int i = 0; i < 3; i++)
        xyz[i] = back[i][0] * o[0] + back[i][1] * o[1] + back[i][2] * o[2];
      tone::xyz_to_lab(xyz, lab);
      // CIELAB's Jacobian by differences.
      double j[3][3];
      const double h = 1e-4;
      for (int i = 0; i < 3; i++) {
        double x2[3] = {xyz[0], xyz[1], xyz[2]}, l2[3];
        x2[i] += h;
        tone::xyz_to_lab(x2, l2);
        for (int r = 0; r < 3; r++) j[r][i] = (l2[r] - lab[r]) / h;
      }
      double q[3][3];
      tone::ciede2000_form(lab, q);
      double a[3][3] = {};  // Lab of opponent planes
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
          for (int k = 0; k < 3; k++) a[r][c] += j[r][k] * back[k][c];
      double m[3][3] = {};
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
          for (int k = 0; k < 3; k++)
            for (int l = 0; l < 3; l++) m[r][c] += a[k][r] * q[k][l] * a[l][c];
      // The figure is a mean of differences, not of their squares: a
      // pixel's square is divided by its difference of the last round where
      // that is large, so that a few large ones do not outweigh the rest.
      double f[3] = {blurred[0][p], blurred[1][p], blurred[2][p]}, e2 = 0;
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) e2 += f[r] * m[r][c] * f[c];
      double scale = kLeastDifference / std::max(sqrt(e2), kLeastDifference);
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) m[r][c] *= scale;
      double* out = &metric[6 * p];
      out[0] = m[0][0], out[1] = m[0][1], out[2] = m[0][2];
      out[3] = m[1][1], out[4] = m[1][2], out[5] = m[2][2];
    }
  });
}

// The blurred error, its weighed form blurred again, and the model's sum.
void EyeSearch::State::gradient() {
  for (int c = 0; c < 3; c++) blur(&error[c], c, &blurred[c]);
  std::vector<double>(&weighed)[3] = this->weighed;
  for (int c = 0; c < 3; c++) weighed[c].resize(N);
  w->pool->rows(H, [&](int y0, int y1) {
    for (size_t p = (size_t)y0 * W; p < (size_t)y1 * W; p++) {
      const double* m = &metric[6 * p];
      double a = blurred[0][p], b = blurred[1][p], c = blurred[2][p];
      weighed[0][p] = m[0] * a + m[1] * b + m[2] * c;
      weighed[1][p] = m[1] * a + m[3] * b + m[4] * c;
      weighed[2][p] = m[2] * a + m[4] * b + m[5] * c;
    }
  });
  for (int c = 0; c < 3; c++) blur(&weighed[c], c, &grad[c]);
}

// The start: serpentine Floyd-Steinberg in the opponent planes, each pixel
// the pair colour nearest its due by the metric at the source, with only
// the colour planes' error carried on: each pixel keeps its own lightness
// right, and the error left goes into colour, which the eye's wider
// filters average.
void EyeSearch::State::diffuse_colour() {
  const Ramps& r = w->ramps;
  double inv[3][3];
  invert3(T, inv);
  std::vector<double> here((size_t)(W + 2) * 3), below((size_t)(W + 2) * 3);
  for (int y = 0; y < H; y++) {
    bool rightwards = (y & 1) == 0;
    std::fill(below.begin(), below.end(), 0.0);
    for (int i = 0; i < W; i++) {
      int x = rightwards ? i : W - 1 - i, ahead = rightwards ? 1 : -1;
      size_t p = (size_t)y * W + x;
      if (w->fixed[p]) continue;
      double due[3], rgb[3];
      for (int c = 0; c < 3; c++)
        due[c] = source_opp[c][p] + here[(x + 1) * 3 + c];
      for (int c = 0; c < 3; c++)
        rgb[c] = inv[c][0] * due[0] + inv[c][1] * due[1] + inv[c][2] * due[2];
      int lo[3], hi[3];
      for (int c = 0; c < 3; c++) {
        int f = 0;
        while (f + 1 < r.count[c] && r.linear[c][f + 1] <= rgb[c]) f++;
        lo[c] = std::max(0, f - 1);
        hi[c] = std::min(r.count[c] - 1, f + 2);
      }
      const double* m = &metric[6 * p];
      double best = 1e300, left[3] = {0, 0, 0};
      int pick[3] = {0, 0, 0};
      for (int a = lo[0]; a <= hi[0]; a++)
        for (int b = lo[1]; b <= hi[1]; b++)
          for (int c = lo[2]; c <= hi[2]; c++) {
            double v[3] = {r.linear[0][a], r.linear[1][b], r.linear[2][c]};
            double o[3];
            opponent_of(v, o);
            double e[3] = {due[0] - o[0], due[1] - o[1], due[2] - o[2]};
            double cost = m[0] * e[0] * e[0] + m[3] * e[1] * e[1] +
                          m[5] * e[2] * e[2] +
                          2 * (m[1] * e[0] * e[1] + m[2] * e[0] * e[2] +
                               m[4] * e[1] * e[2]);
            if (cost < best) {
              best = cost;
              pick[0] = a, pick[1] = b, pick[2] = c;
              memcpy(left, e, sizeof left);
            }
          }
      set_choice(p, pick);
      for (int c = 1; c < 3; c++) {
        double e = left[c];
        here[(x + 1 + ahead) * 3 + c] += e * 7 / 16;
        below[(x + 1 - ahead) * 3 + c] += e * 3 / 16;
        below[(x + 1) * 3 + c] += e * 5 / 16;
        below[(x + 1 + ahead) * 3 + c] += e * 1 / 16;
      }
    }
    here.swap(below);
  }
}

void EyeSearch::State::next_active(bool all) {
  const int reach = 2;
  if (all) {
    active.assign(N, 1);
  } else {
    active.assign(N, 0);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        if (!changed[(size_t)y * W + x]) continue;
        for (int v = std::max(0, y - reach); v <= std::min(H - 1, y + reach);
             v++)
          memset(&active[(size_t)v * W + std::max(0, x - reach)], 1,
                 std::min(W - 1, x + reach) - std::max(0, x - reach) + 1);
      }
  }
  changed.assign(N, 0);
}

void EyeSearch::State::move_cost(size_t p, const double curve[3][3],
                                  double g[3], double q[3][3]) const {
  const double* m = &metric[6 * p];
  const double mm[3][3] = {{m[0], m[1], m[2]}, {m[1], m[3], m[4]},
                           {m[2], m[4], m[5]}};
  const double go[3] = {grad[0][p], grad[1][p], grad[2][p]};
  double mc[3][3];
  for (int k = 0; k < 3; k++)
    for (int l = 0; l < 3; l++) mc[k][l] = mm[k][l] * curve[k][l];
  for (int i = 0; i < 3; i++) {
    g[i] = 0;
    for (int k = 0; k < 3; k++) g[i] += T[k][i] * go[k];
    for (int j = 0; j < 3; j++) {
      q[i][j] = 0;
      for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++) q[i][j] += T[k][i] * mc[k][l] * T[l][j];
    }
  }
}

int EyeSearch::State::search_quarter() {
  const Ramps& r = w->ramps;
  const int qx = quarter & 1, qy = quarter >> 1;
  const int reach = round == 0 ? kReach : 1;
  const double flicker = w->options.flicker;
  double curve[3][3];
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++)
      curve[j][k] = inner[j][k] + (j == k ? caution * lattice[j][k] : 0);
  std::vector<int> moved_rows(H, 0);
  w->pool->rows(H, [&](int y0, int y1) {
    for (int y = y0; y < y1; y++) {
      if ((y & 1) != qy) continue;
      for (int x = qx; x < W; x += 2) {
        size_t p = (size_t)y * W + x;
        if (w->fixed[p] || !active[p]) continue;
        // The move's cost in linear RGB: 2 g.d + d'Qd.
        double g[3], q[3][3];
        move_cost(p, curve, g, q);
        const uint8_t* k = &w->choice[3 * p];
        int lo[3], hi[3];
        double d[3][2 * kReach + 1];
        for (int c = 0; c < 3; c++) {
          lo[c] = std::max(0, k[c] - reach);
          hi[c] = std::min(r.count[c] - 1, k[c] + reach);
          for (int i = lo[c]; i <= hi[c]; i++)
            d[c][i - lo[c]] = r.linear[c][i] - r.linear[c][k[c]];
        }
        bool was = flicker > 0 && flickers(k);
        double best = 0;
        int pick[3] = {k[0], k[1], k[2]};
        for (int a = lo[0]; a <= hi[0]; a++) {
          double da = d[0][a - lo[0]];
          double ca = 2 * g[0] * da + q[0][0] * da * da;
          for (int b = lo[1]; b <= hi[1]; b++) {
            double db = d[1][b - lo[1]];
            double cb = ca + 2 * g[1] * db + q[1][1] * db * db +
                        2 * q[0][1] * da * db;
            double lin = 2 * g[2] + 2 * q[0][2] * da + 2 * q[1][2] * db;
            for (int c = lo[2]; c <= hi[2]; c++) {
              double dc = d[2][c - lo[2]];
              double cost = cb + lin * dc + q[2][2] * dc * dc;
              if (flicker > 0) {
                uint8_t t[3] = {(uint8_t)a, (uint8_t)b, (uint8_t)c};
                cost += flicker * ((int)flickers(t) - (int)was);
              }
              if (cost < best - 1e-12) {
                best = cost;
                pick[0] = a, pick[1] = b, pick[2] = c;
              }
            }
          }
        }
        if (pick[0] != k[0] || pick[1] != k[1] || pick[2] != k[2]) {
          set_choice(p, pick);
          moved_rows[y]++;
        }
      }
    }
  });
  int moved = 0;
  for (int n : moved_rows) moved += n;
  return moved;
}

// Moves of 2 x 2 blocks: what one pixel's move alone cannot reach, such as
// light taken from one row and given to the next, which the eye's filters
// barely tell apart on HUEBLEND's 400 rows. Each of the block's pixels
// takes one of its kBlockChoices best single moves (by up to 1 level a
// channel, staying put among them), and the block the best combination,
// its pixels' moves weighed against each other. A group's blocks lie two
// pixels apart, and the grid of blocks shifts by a pixel from round to
// round.
int EyeSearch::State::search_blocks(int group) {
  const Ramps& r = w->ramps;
  const int ox = round & 1, oy = (round >> 1) & 1;
  const int gx = group & 1, gy = group >> 1;
  const double flicker = w->options.flicker;
  double curve[3][3];
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++)
      curve[j][k] = inner[j][k] + (j == k ? caution * lattice[j][k] : 0);
  // The block's neighbouring pixels (0 1 / 2 3) and the blur between them.
  const int first[6] = {0, 2, 0, 1, 0, 1}, second[6] = {1, 3, 2, 3, 3, 2};
  const int kind[6] = {0, 0, 1, 1, 2, 2};
  constexpr int C = kBlockChoices;
  std::vector<int> moved_rows(H, 0);
  w->pool->rows(H, [&](int y0, int y1) {
    for (int y = y0; y < y1; y++) {
      if (y < oy || (y - oy) % 4 != 2 * gy || y + 1 >= H) continue;
      for (int x = ox + 2 * gx; x + 1 < W; x += 4) {
        const size_t px[4] = {(size_t)y * W + x, (size_t)y * W + x + 1,
                              (size_t)(y + 1) * W + x,
                              (size_t)(y + 1) * W + x + 1};
        bool fixed = false, near = false;
        for (size_t p : px) fixed |= w->fixed[p] != 0, near |= active[p] != 0;
        if (fixed || !near) continue;
        double d[4][C][3], cost[4][C];
        int to[4][C][3];
        for (int a = 0; a < 4; a++) {
          double g[3], q[3][3];
          move_cost(px[a], curve, g, q);
          const uint8_t* k = &w->choice[3 * px[a]];
          const bool was = flicker > 0 && flickers(k);
          // Every move of up to one level a channel, 13 being none.
          double c27[27], d27[27][3];
          int t27[27][3];
          for (int i = 0; i < 27; i++) {
            const int step[3] = {i % 3 - 1, i / 3 % 3 - 1, i / 9 - 1};
            bool ok = true;
            for (int c = 0; c < 3; c++) {
              t27[i][c] = k[c] + step[c];
              ok = ok && t27[i][c] >= 0 && t27[i][c] < r.count[c];
            }
            c27[i] = HUGE_VAL;
            if (!ok) continue;
            for (int c = 0; c < 3; c++)
              d27[i][c] = r.linear[c][t27[i][c]] - r.linear[c][k[c]];
            double v = 0;
            for (int u = 0; u < 3; u++) {
              v += 2 * g[u] * d27[i][u];
              for (int t = 0; t < 3; t++) v += d27[i][u] * q[u][t] * d27[i][t];
            }
            if (flicker > 0) {
              uint8_t t[3] = {(uint8_t)t27[i][0], (uint8_t)t27[i][1],
                              (uint8_t)t27[i][2]};
              v += flicker * ((int)flickers(t) - (int)was);
            }
            c27[i] = v;
          }
          // Staying put first, then the best others; too few fill with it.
          int keep[C];
          keep[0] = 13;
          c27[13] = 0;
          double taken[27];
          memcpy(taken, c27, sizeof taken);
          taken[13] = HUGE_VAL;
          for (int n = 1; n < C; n++) {
            int b = 0;
            for (int i = 1; i < 27; i++)
              if (taken[i] < taken[b]) b = i;
            keep[n] = taken[b] < HUGE_VAL ? b : 13;
            taken[b] = HUGE_VAL;
          }
          for (int n = 0; n < C; n++) {
            cost[a][n] = c27[keep[n]];
            for (int c = 0; c < 3; c++) {
              d[a][n][c] = keep[n] == 13 ? 0 : d27[keep[n]][c];
              to[a][n][c] = keep[n] == 13 ? k[c] : t27[keep[n]][c];
            }
          }
        }
        // The cross terms 2 d1' X d2 of each neighbouring pair, X in
        // linear RGB.
        double cross[6][C][C];
        for (int e = 0; e < 6; e++) {
          const double (*K)[3] = beside[kind[e]];
          const double* m1 = &metric[6 * px[first[e]]];
          const double* m2 = &metric[6 * px[second[e]]];
          const double mm[3][3] = {
              {m1[0] + m2[0], m1[1] + m2[1], m1[2] + m2[2]},
              {m1[1] + m2[1], m1[3] + m2[3], m1[4] + m2[4]},
              {m1[2] + m2[2], m1[4] + m2[4], m1[5] + m2[5]}};
          double xm[3][3];
          for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
              xm[i][j] = 0;
              for (int k = 0; k < 3; k++)
                for (int l = 0; l < 3; l++)
                  xm[i][j] += T[k][i] * 0.5 * mm[k][l] * K[k][l] * T[l][j];
            }
          for (int i = 0; i < C; i++) {
            const double* d1 = d[first[e]][i];
            double u[3];
            for (int b = 0; b < 3; b++)
              u[b] = 2 * (d1[0] * xm[0][b] + d1[1] * xm[1][b] +
                          d1[2] * xm[2][b]);
            for (int j = 0; j < C; j++) {
              const double* d2 = d[second[e]][j];
              cross[e][i][j] = u[0] * d2[0] + u[1] * d2[1] + u[2] * d2[2];
            }
          }
        }
        double best = 0;
        int pick[4] = {0, 0, 0, 0};
        for (int i0 = 0; i0 < C; i0++)
          for (int i1 = 0; i1 < C; i1++) {
            const double c01 = cost[0][i0] + cost[1][i1] + cross[0][i0][i1];
            for (int i2 = 0; i2 < C; i2++) {
              const double c012 = c01 + cost[2][i2] + cross[2][i0][i2] +
                                  cross[5][i1][i2];
              for (int i3 = 0; i3 < C; i3++) {
                const double v = c012 + cost[3][i3] + cross[1][i2][i3] +
                                 cross[3][i1][i3] + cross[4][i0][i3];
                if (v < best - 1e-12) {
                  best = v;
                  pick[0] = i0, pick[1] = i1, pick[2] = i2, pick[3] = i3;
                }
              }
            }
          }
        if (best < 0) {
          for (int a = 0; a < 4; a++) set_choice(px[a], to[a][pick[a]]);
          moved_rows[y]++;
        }
      }
    }
  });
  int moved = 0;
  for (int n : moved_rows) moved += n;
  return moved;
}

EyeSearch::EyeSearch(HalftoneJob::Work* w) : s_(new State) {
  State& s = *s_;
  s.w = w;
  s.W = w->width;
  s.H = w->height;
  s.N = (size_t)s.W * s.H;
  for (int c = 0; c < 3; c++) {
    double unit[3] = {0, 0, 0}, xyz[3];
    unit[c] = 1;
    tone::linear_to_xyz(unit, xyz);
    for (int i = 0; i < 3; i++)
      s.T[i][c] = kOpponent[i][0] * xyz[0] + kOpponent[i][1] * xyz[1] +
                  kOpponent[i][2] * xyz[2];
  }
  invert3(kOpponent, s.back);
  // The sheet's viewing: a 4:3 picture 24 x 18 cm seen from 60 cm, on the
  // program's screen (320 x 400 or 320 x 200; RLEVIEW's 319 x 199 file is
  // drawn one to one on it).
  int screen_h = w->viewer == Viewer::kHueblend ? 400 : 200;
  double per_degree[2] = {320 / (2 * atan(12.0 / 60) * 180 / M_PI),
                          screen_h / (2 * atan(9.0 / 60) * 180 / M_PI)};
  for (int c = 0; c < 3; c++) {
    double sum = 0;
    for (int i = 0; i < kFilterCount[c]; i++) sum += kFilters[c][i].weight;
    for (int i = 0; i < kFilterCount[c]; i++) {
      // exp(-x^2 / s^2) has the standard deviation s / sqrt(2).
      double sd = kFilters[c][i].spread / sqrt(2.0);
      Component g{kFilters[c][i].weight / sum,
                  {sd * per_degree[0], sd * per_degree[1]}, {}};
      for (int axis = 0; axis < 2; axis++)
        if (g.sd[axis] < kWidestTaps)
          g.taps[axis] = tone::sampled_gaussian(g.sd[axis]);
      s.filters[c].push_back(g);
    }
  }
  // One pixel's move against itself, against the other pixels of its
  // quarter and against its neighbours: sums of products of the sampled
  // filters.
  memset(s.beside, 0, sizeof s.beside);
  for (int j = 0; j < 3; j++)
    for (int k = 0; k < 3; k++) {
      double self = 0, others = 0;
      for (const Component& a : s.filters[j])
        for (const Component& b : s.filters[k]) {
          double at[2], lat[2], next[2];
          for (int axis = 0; axis < 2; axis++) {
            std::vector<double> ka = tone::sampled_gaussian(a.sd[axis]),
                                kb = tone::sampled_gaussian(b.sd[axis]);
            int ra = (int)ka.size() / 2, rb = (int)kb.size() / 2;
            // (ka * kb)(t) for every shift t: the sum over the lattice of
            // even shifts, and the shift 0 alone.
            double zero = 0, even = 0, one = 0;
            for (int t = -(ra + rb); t <= ra + rb; t++) {
              double v = 0;
              for (int i = -ra; i <= ra; i++) {
                int jb = i - t;
                if (jb >= -rb && jb <= rb) v += ka[i + ra] * kb[jb + rb];
              }
              if (t == 0) zero = v;
              if (t == 1) one = v;
              if ((t & 1) == 0) even += v;
            }
            at[axis] = zero;
            lat[axis] = even;
            next[axis] = one;
          }
          self += a.weight * b.weight * at[0] * at[1];
          s.beside[0][j][k] += a.weight * b.weight * next[0] * at[1];
          s.beside[1][j][k] += a.weight * b.weight * at[0] * next[1];
          s.beside[2][j][k] += a.weight * b.weight * next[0] * next[1];
          others += a.weight * b.weight * (lat[0] * lat[1] - at[0] * at[1]);
        }
      s.inner[j][k] = self;
      // Kept on the diagonal and never below 0, so that the curvature
      // stays that of a sum of squares.
      s.lattice[j][k] = j == k ? std::max(0.0, others) : 0;
    }
  const double* target = w->target.data();
  for (int c = 0; c < 3; c++) {
    s.source_opp[c].resize(s.N);
    s.error[c].resize(s.N);
  }
  for (size_t p = 0; p < s.N; p++) {
    double o[3], e[3];
    s.opponent_of(&target[3 * p], o);
    s.screen_opp(p, e);
    for (int c = 0; c < 3; c++) {
      s.source_opp[c][p] = o[c];
      s.error[c][p] = e[c] - o[c];
    }
  }
  for (int c = 0; c < 3; c++) s.blur(&s.source_opp[c], c, &s.source_blur[c]);
  s.metric.resize(6 * s.N);
  s.changed.assign(s.N, 0);
  // Two starts, judged by the model with the metric at the source itself:
  // Floyd-Steinberg in linear light, and the one that carries colour alone
  // (better where lightness varies smoothly, worse on dark pictures with
  // fine bright detail).
  for (int c = 0; c < 3; c++) s.blurred[c].assign(s.N, 0.0);
  s.relinearise();
  double start[2];
  std::vector<uint8_t> plain;
  for (int k = 0; k < 2; k++) {
    if (k == 0) {
      diffuse(w);
      for (size_t p = 0; p < s.N; p++) {
        double e[3];
        s.screen_opp(p, e);
        for (int c = 0; c < 3; c++) s.error[c][p] = e[c] - s.source_opp[c][p];
      }
    } else {
      plain = w->choice;
      s.diffuse_colour();
    }
    for (int c = 0; c < 3; c++) s.blur(&s.error[c], c, &s.blurred[c]);
    start[k] = s.total();
  }
  if (start[0] < start[1]) {
    w->choice = plain;
    for (size_t p = 0; p < s.N; p++) {
      double e[3];
      s.screen_opp(p, e);
      for (int c = 0; c < 3; c++) s.error[c][p] = e[c] - s.source_opp[c][p];
    }
    for (int c = 0; c < 3; c++) s.blur(&s.error[c], c, &s.blurred[c]);
  }
  s.relinearise();
  s.gradient();
  s.model = s.total();
  s.next_active(true);
}

EyeSearch::~EyeSearch() = default;

bool EyeSearch::step() {
  State& s = *s_;
  const int last = kRounds + kBlockRounds;
  if (s.round >= last) return false;
  const bool blocks = s.round >= kRounds;
  std::vector<uint8_t>& before = s.before;
  std::vector<double> (&kept)[3][3] = s.kept;
  before = s.w->choice;
  for (int c = 0; c < 3; c++) {
    kept[0][c] = s.error[c];
    kept[1][c] = s.blurred[c];
    kept[2][c] = s.grad[c];
  }
  int moved = blocks ? s.search_blocks(s.quarter) : s.search_quarter();
  if (moved > 0) {
    s.gradient();
    double q = s.total();
    if (q <= s.model) {
      s.model = q;
      s.moved_in_round += moved;
      // Fewer pixels move alike as the search settles.
      s.caution = std::max(kLeastCaution, s.caution * 0.7);
    } else {
      // Too many moved alike: back to where the phase began.
      s.w->choice.swap(before);
      for (int c = 0; c < 3; c++) {
        s.error[c].swap(kept[0][c]);
        s.blurred[c].swap(kept[1][c]);
        s.grad[c].swap(kept[2][c]);
      }
      s.caution *= 2;
      // A phase that keeps raising the sum is left as it was.
      if (++s.retries <= 3) return true;
    }
  }
  s.retries = 0;
  if (++s.quarter == 4) {
    s.quarter = 0;
    s.round++;
    // Single moves that have settled give way to block moves; block moves
    // that have settled end the search.
    if ((size_t)s.moved_in_round * kSettled < s.N)
      s.round = blocks ? last : kRounds;
    s.moved_in_round = 0;
    if (s.round < last) {
      // Block moves begin all over the picture, and cautiously.
      if (s.round == kRounds) s.caution = kBlockCaution;
      s.next_active(s.round == kRounds);
      s.relinearise();
      s.gradient();
      s.model = s.total();
    }
  }
  return s.round < last;
}

double EyeSearch::progress() const {
  const State& s = *s_;
  return std::min(1.0, (s.round * 4.0 + s.quarter) /
                           (4.0 * (kRounds + kBlockRounds)));
}

}  // namespace vgapc
