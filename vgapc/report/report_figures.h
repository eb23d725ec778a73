// The figures of a comparison sheet, worked out from the report's input.
#ifndef VGAPC_REPORT_REPORT_FIGURES_H
#define VGAPC_REPORT_REPORT_FIGURES_H

#include <string>
#include <vector>

#include "vgapc/report/report_colour.h"
#include "vgapc/report/report_module.h"

namespace vgapc {

// Flicker above this luminance difference (white 1) counts as visible.
constexpr double kFlickerThreshold = 0.1;

// A rendering of the source against the source, over the region.
struct Closeness {
  Spread ciede2000;  // per pixel
  Spread scielab;    // after the eye's blur
  long colours = 0;  // distinct 24-bit colours
  double light = 0;  // mean relative luminance, white 1
  // light against the source's; not a number when the source is black
  double light_ratio = 0;
};

struct Figures {
  Viewing viewing;
  long source_colours = 0;
  double source_light = 0;
  double brightness_loss = 0;   // 1 - the perceived picture's light ratio
  Closeness perceived;          // as it is, at half the light
  Closeness perceived_doubled;  // its linear light doubled, clipped
  Closeness palette;            // the 256-colour rendering
  double flicker_mean = 0;      // mean luminance difference of the frames
  double flicker_share = 0;     // share of pixels above kFlickerThreshold
  // Per screen pixel, the two frames' luminance difference.
  std::vector<double> flicker;
};

Figures work_out(const ReportInput& in, const Picture& palette,
                 const ColourScience& colour);

}  // namespace vgapc

#endif
