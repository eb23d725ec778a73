#include "vgapc/report/report_figures.h"

#include <math.h>

#include <unordered_set>

namespace vgapc {

namespace {

long distinct_colours(const Picture& p, const Rect& r) {
  std::unordered_set<uint32_t> seen;
  for (int y = r.y; y < r.y + r.height; y++)
    for (int x = r.x; x < r.x + r.width; x++) {
      const uint8_t* c = &p.rgb[((size_t)y * p.width + x) * 3];
      seen.insert((uint32_t)c[0] << 16 | c[1] << 8 | c[2]);
    }
  return (long)seen.size();
}

double mean_light(const RgbImage& im) {
  double sum = 0;
  size_t n = (size_t)im.width * im.height;
  for (size_t i = 0; i < n; i++) sum += luminance(&im.rgb[3 * i]);
  return n ? sum / n : 0;
}

Closeness closeness(const RgbImage& source, const RgbImage& shown,
                    const ColourScience& colour, const Viewing& v) {
  Closeness c;
  c.ciede2000 = spread_of(colour.ciede2000(source, shown));
  c.scielab = spread_of(colour.scielab(source, shown, v));
  c.light = mean_light(shown);
  return c;
}

}  // namespace

Figures work_out(const ReportInput& in, const Picture& palette,
                 const ColourScience& colour) {
  Figures f;
  const Rect& r = in.region;
  f.viewing = monitor_viewing(in.perceived.width, in.perceived.height);
  RgbImage source = region_of(in.source, r);
  RgbImage perceived = region_of(in.perceived, r);
  f.source_colours = distinct_colours(in.source, r);
  f.source_light = mean_light(source);
  f.perceived = closeness(source, perceived, colour, f.viewing);
  f.perceived_doubled =
      closeness(source, light_doubled(perceived), colour, f.viewing);
  f.perceived.colours = f.perceived_doubled.colours =
      distinct_colours(in.perceived, r);
  f.palette = closeness(source, region_of(palette, r), colour, f.viewing);
  f.palette.colours = distinct_colours(palette, r);
  for (Closeness* c : {&f.perceived, &f.perceived_doubled, &f.palette})
    c->light_ratio = f.source_light > 0 ? c->light / f.source_light : NAN;
  f.brightness_loss = 1 - f.perceived.light_ratio;

  const Picture& a = in.frames[0];
  const Picture& b = in.frames[1];
  f.flicker.assign((size_t)a.width * a.height, 0.0);
  for (size_t i = 0; i < f.flicker.size(); i++) {
    double ca[3], cb[3];
    for (int c = 0; c < 3; c++) {
      ca[c] = a.rgb[3 * i + c] / 255.0;
      cb[c] = b.rgb[3 * i + c] / 255.0;
    }
    f.flicker[i] = fabs(luminance(ca) - luminance(cb));
  }
  double sum = 0;
  long above = 0;
  for (int y = r.y; y < r.y + r.height; y++)
    for (int x = r.x; x < r.x + r.width; x++) {
      double d = f.flicker[(size_t)y * a.width + x];
      sum += d;
      if (d > kFlickerThreshold) above++;
    }
  double n = (double)r.width * r.height;
  f.flicker_mean = sum / n;
  f.flicker_share = above / n;
  return f;
}

}  // namespace vgapc
