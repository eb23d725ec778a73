#include "vgapc/report/report_sheet.h"

#include <stdarg.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>

#include "vgapc/picture/font.h"

namespace vgapc {

namespace {

constexpr int kMargin = 24;
constexpr int kLine = 18;  // a 16-row glyph and a little air
constexpr int kCellLines = 6;
constexpr int kCellHeight = kLine + 4 + kPanelHeight + 8 + kCellLines * kLine;
constexpr int kHeaderLines = 3;
constexpr int kFooterLines = 2;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kBackground = {24, 24, 24};
constexpr Rgb kTitle = {255, 255, 255};
constexpr Rgb kText = {200, 200, 200};

// Luminance difference 0 to 1 as a heat colour: dark purple through red
// and orange to pale yellow, rising in lightness all the way.
Rgb heat(double v) {
  static const Rgb stops[] = {
      {0, 0, 4}, {87, 16, 110}, {188, 55, 84}, {249, 142, 9}, {252, 255, 164}};
  v = std::clamp(v, 0.0, 1.0) * 4;
  int i = std::min((int)v, 3);
  double t = v - i;
  auto mix = [t](uint8_t a, uint8_t b) {
    return (uint8_t)(a + (b - a) * t + 0.5);
  };
  return {mix(stops[i].r, stops[i + 1].r), mix(stops[i].g, stops[i + 1].g),
          mix(stops[i].b, stops[i + 1].b)};
}

class Canvas {
 public:
  Canvas(Picture* p, int w, int h, const Font& font) : p_(p), font_(font) {
    p->width = w;
    p->height = h;
    p->rgb.resize((size_t)w * h * 3);
    for (size_t i = 0; i < (size_t)w * h; i++) put(i, kBackground);
  }

  void dot(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < p_->width && y < p_->height)
      put((size_t)y * p_->width + x, c);
  }

  // A screen-sized picture scaled to a panel, each screen pixel a block.
  void panel(int x0, int y0, const Picture& src) {
    for (int y = 0; y < kPanelHeight; y++)
      for (int x = 0; x < kPanelWidth; x++) {
        const uint8_t* s =
            &src.rgb[((size_t)(y * src.height / kPanelHeight) * src.width +
                      x * src.width / kPanelWidth) *
                     3];
        dot(x0 + x, y0 + y, {s[0], s[1], s[2]});
      }
  }

  void text(int x, int y, Rgb c, const char* format, ...)
      __attribute__((format(printf, 5, 6))) {
    char line[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    for (const char* s = line; *s; s++, x += 8) {
      // A host path's bytes above 7Fh are no code page 437 characters.
      uint8_t ch = (uint8_t)*s < 0x80 ? (uint8_t)*s : '?';
      for (int r = 0; r < 16; r++)
        for (int b = 0; b < 8; b++)
          if (font_.glyph[ch][r] & (0x80 >> b)) dot(x + b, y + r, c);
    }
  }

 private:
  void put(size_t i, Rgb c) {
    p_->rgb[3 * i] = c.r;
    p_->rgb[3 * i + 1] = c.g;
    p_->rgb[3 * i + 2] = c.b;
  }
  Picture* p_;
  const Font& font_;
};

// A share as a percentage, or a dash where there is none.
std::string percent(double share) {
  if (std::isnan(share)) return "-";
  char s[32];
  snprintf(s, sizeof s, "%.1f %%", 100 * share);
  return s;
}

const char* closer(double palette, double perceived) {
  return palette < perceived ? "the 256-colour rendering is closer"
         : perceived < palette ? "the perceived picture (light doubled) is closer"
                               : "neither is closer";
}

void difference_rows(Canvas& c, int x, int y, const char* name,
                     const Closeness& k) {
  c.text(x, y, kText, "%-16s %8.2f %8.2f     %8.2f %8.2f", name,
         k.ciede2000.mean, k.ciede2000.p95, k.scielab.mean, k.scielab.p95);
}

void difference_head(Canvas& c, int x, int y) {
  c.text(x, y, kText, "%-16s %17s     %17s", "against source", "CIEDE2000",
         "S-CIELAB");
  c.text(x, y + kLine, kText, "%-16s %8s %8s     %8s %8s", "", "mean", "95%",
         "mean", "95%");
}

constexpr int kTop = kMargin + kHeaderLines * kLine + 8;
constexpr int kRight = 2 * kMargin + kPanelWidth;
constexpr int kRow2 = kTop + kCellHeight + kMargin;
constexpr int kTitleLine = kLine + 4;  // a cell's title above its panel

}  // namespace

SheetLayout sheet_layout() {
  SheetLayout l;
  l.width = 3 * kMargin + 2 * kPanelWidth;
  l.height = kRow2 + kCellHeight + kMargin + kFooterLines * kLine + kMargin;
  l.source = {kMargin, kTop + kTitleLine};
  l.perceived = {kRight, kTop + kTitleLine};
  l.palette = {kMargin, kRow2 + kTitleLine};
  l.flicker = {kRight, kRow2 + kTitleLine};
  return l;
}

bool draw_sheet(const ReportInput& in, const Picture& palette,
                const Figures& f, Picture* sheet, std::string* error) {
  Font font;
  if (!load_default_font(&font, error)) return false;
  const SheetLayout l = sheet_layout();
  Canvas c(sheet, l.width, l.height, font);
  const Rect& r = in.region;

  // A long path keeps its end, which names the file.
  std::string path = in.source_path;
  if (path.size() > 64) path = "..." + path.substr(path.size() - 61);
  c.text(kMargin, kMargin, kTitle,
         "%s %s: %d x %d, fitted to %d x %d of the %d x %d screen, each panel "
         "at the monitor's 4:3",
         in.program.c_str(), path.c_str(), in.file_width,
         in.file_height, r.width, r.height, in.perceived.width,
         in.perceived.height);
  c.text(kMargin, kMargin + kLine, kText,
         "Per pixel (CIEDE2000 mean): 256 colours %.2f, perceived %.2f with "
         "light doubled (%.2f as shown): %s.",
         f.palette.ciede2000.mean, f.perceived_doubled.ciede2000.mean,
         f.perceived.ciede2000.mean,
         closer(f.palette.ciede2000.mean, f.perceived_doubled.ciede2000.mean));
  c.text(kMargin, kMargin + 2 * kLine, kText,
         "As seen (S-CIELAB mean): 256 colours %.2f, perceived %.2f with "
         "light doubled (%.2f as shown): %s.",
         f.palette.scielab.mean, f.perceived_doubled.scielab.mean,
         f.perceived.scielab.mean,
         closer(f.palette.scielab.mean, f.perceived_doubled.scielab.mean));

  const int top = kTop, left = kMargin, right = kRight, row2 = kRow2;
  const int lines = kTitleLine + kPanelHeight + 8;  // from a cell's top

  // The source.
  if (in.judged_by.empty()) {
    c.text(left, top, kTitle, "SOURCE: the picture file as the screen fits it");
  } else {
    std::string from = in.judged_by;
    size_t slash = from.rfind('/');
    if (slash != std::string::npos) from = from.substr(slash + 1);
    if (from.size() > 40) from = "..." + from.substr(from.size() - 37);
    c.text(left, top, kTitle, "SOURCE: %s as prepare fits it",
           from.c_str());
  }
  c.panel(l.source.x, l.source.y, in.source);
  if (in.judged_by.empty())
    c.text(left, top + lines, kText,
           "%d x %d resampled to %d x %d (Lanczos 3, linear light)%s",
           in.file_width, in.file_height, r.width, r.height,
           in.halftone.empty() ? ""
                               : (", halftoning " + in.halftone).c_str());
  else
    c.text(left, top + lines, kText, "the file %s by vgapc prepare",
           in.halftone.empty() ? "not known to be made"
                               : ("made with halftoning " + in.halftone).c_str());
  c.text(left, top + lines + kLine, kText,
         "distinct colours %ld, light (mean luminance) %.3f",
         f.source_colours, f.source_light);
  if (!in.form_problem.empty()) {
    // Not the program's own form: say what it does with the file.
    std::string words = "Not in " + in.program + "'s form: " +
                        in.form_problem + ".";
    int y = top + lines + 2 * kLine;
    const size_t width = kPanelWidth / 8;
    while (!words.empty() && y < top + kCellHeight) {
      size_t cut = words.size() <= width ? words.size()
                                         : words.rfind(' ', width);
      if (cut == std::string::npos || cut == 0) cut = width;
      c.text(left, y, kTitle, "%s", words.substr(0, cut).c_str());
      words.erase(0, cut);
      while (!words.empty() && words[0] == ' ') words.erase(0, 1);
      y += kLine;
    }
  }

  // The perceived picture.
  c.text(right, top, kTitle,
         "PERCEIVED: the two frames' mean light, as --png writes it");
  c.panel(l.perceived.x, l.perceived.y, in.perceived);
  difference_head(c, right, top + lines);
  difference_rows(c, right, top + lines + 2 * kLine, "as shown", f.perceived);
  difference_rows(c, right, top + lines + 3 * kLine, "light doubled",
                  f.perceived_doubled);
  c.text(right, top + lines + 4 * kLine, kText,
         "distinct colours %ld, light %s of the source's: brightness loss %s",
         f.perceived.colours, percent(f.perceived.light_ratio).c_str(),
         percent(f.brightness_loss).c_str());

  // The 256-colour rendering.
  c.text(left, row2, kTitle,
         "256 COLOURS: libimagequant palette and dither, 6-bit DAC entries");
  c.panel(l.palette.x, l.palette.y, palette);
  difference_head(c, left, row2 + lines);
  difference_rows(c, left, row2 + lines + 2 * kLine, "as shown", f.palette);
  c.text(left, row2 + lines + 4 * kLine, kText,
         "distinct colours %ld, light %s of the source's", f.palette.colours,
         percent(f.palette.light_ratio).c_str());

  // The flicker map and its scale.
  c.text(right, row2, kTitle,
         "FLICKER: luminance difference of the two frames, linear light");
  Picture map;
  map.width = in.perceived.width;
  map.height = in.perceived.height;
  map.rgb.resize(f.flicker.size() * 3);
  for (size_t i = 0; i < f.flicker.size(); i++) {
    Rgb h = heat(f.flicker[i]);
    map.rgb[3 * i] = h.r;
    map.rgb[3 * i + 1] = h.g;
    map.rgb[3 * i + 2] = h.b;
  }
  c.panel(l.flicker.x, l.flicker.y, map);
  for (int x = 0; x < kPanelWidth; x++)
    for (int y = 0; y < 12; y++)
      c.dot(right + x, row2 + lines + y, heat(x / (kPanelWidth - 1.0)));
  for (int t = 0; t <= 4; t++) {
    int x = right + t * (kPanelWidth - 1) / 4;
    for (int y = 12; y < 16; y++) c.dot(x, row2 + lines + y, kText);
    c.text(std::min(x - 12, right + kPanelWidth - 32), row2 + lines + 17,
           kText, "%.2f", t / 4.0);
  }
  c.text(right, row2 + lines + 2 * kLine + 4, kText,
         "0 none, 1 black against white; each frame is shown 35 times a "
         "second");
  c.text(right, row2 + lines + 3 * kLine + 4, kText,
         "mean %.3f, above %.2f: %.1f %% of the pixels", f.flicker_mean,
         kFlickerThreshold, 100 * f.flicker_share);

  const int foot = kRow2 + kCellHeight + kMargin;
  c.text(kMargin, foot, kText,
         "Over the %d x %d pixels the picture is fitted to: CIELAB D50 and "
         "CIEDE2000 by Little CMS; 95%%: 95th percentile; light doubled: "
         "linear light x 2, clipped.",
         r.width, r.height);
  c.text(kMargin, foot + kLine, kText,
         "S-CIELAB: Zhang and Wandell's opponent filters (1997) before "
         "CIEDE2000, the screen 24 x 18 cm seen from 60 cm: %.1f x %.1f "
         "pixels a degree.",
         f.viewing.samples_per_degree_x, f.viewing.samples_per_degree_y);
  return true;
}

}  // namespace vgapc
