// Colour differences for the report: CIELAB and CIEDE2000 through Little
// CMS, the spatial filtering of S-CIELAB, and luminance.
#ifndef VGAPC_REPORT_REPORT_COLOUR_H
#define VGAPC_REPORT_REPORT_COLOUR_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "vgapc/picture/picture.h"

namespace vgapc {

// A mean and a 95th percentile (nearest rank: the smallest value that at
// least 95 % of the values do not exceed).
struct Spread {
  double mean = 0;
  double p95 = 0;
};
Spread spread_of(std::vector<double> values);

// sRGB values on 0..1 (encoded), three a pixel, over one region.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<double> rgb;
};

// The region of a screen-sized picture, as sRGB values on 0..1.
RgbImage region_of(const Picture& p, const Rect& r);
// The same picture with its linear light doubled, clipped at white.
RgbImage light_doubled(const RgbImage& im);

// Relative luminance of sRGB values on 0..1 (Rec. 709 weights, white 1).
double luminance(const double* rgb);

// How the eye is taken to see the screen for S-CIELAB.
struct Viewing {
  double samples_per_degree_x = 0;
  double samples_per_degree_y = 0;
};
// A 4:3 monitor picture 24 cm wide and 18 cm high (a 14-inch VGA monitor)
// seen from 60 cm, for a screen of this many pixels.
Viewing monitor_viewing(int screen_width, int screen_height);

// The conversions of one sheet; Little CMS's transforms, made once.
class ColourScience {
 public:
  ColourScience();
  ~ColourScience();
  ColourScience(const ColourScience&) = delete;
  ColourScience& operator=(const ColourScience&) = delete;
  bool ok() const { return to_xyz_ != nullptr; }

  // Per pixel CIEDE2000 between two images of one size, in CIELAB D50.
  std::vector<double> ciede2000(const RgbImage& a, const RgbImage& b) const;
  // The same after both images are blurred as S-CIELAB models the eye.
  std::vector<double> scielab(const RgbImage& a, const RgbImage& b,
                              const Viewing& v) const;

 private:
  std::vector<double> xyz(const RgbImage& im) const;
  static std::vector<double> de2000_of_xyz(const std::vector<double>& a,
                                           const std::vector<double>& b);
  void* to_xyz_ = nullptr;  // cmsHTRANSFORM, sRGB to XYZ (D50, Y of white 1)
};

}  // namespace vgapc

#endif
