#include "vgapc/report/report_colour.h"

#include <lcms2.h>
#include <math.h>

#include <algorithm>

#include "vgapc/prepare/halftone/halftone_colour.h"

namespace vgapc {

namespace {

using tone::invert3;
using tone::linear_to_srgb;
using tone::mirror;
using tone::srgb_to_linear;

// S-CIELAB (Zhang and Wandell, "A spatial extension of CIELAB for digital
// color-image reproduction", J. Soc. Information Display 5(1), 1997): the
// opponent colour planes of Poirson and Wandell, from CIE XYZ. The paper
// prints the red-green plane's Z weight as -0.077; the authors' published
// code has +0.0772, with the other weights as printed.
constexpr double kOpponent[3][3] = {
    {0.279, 0.72, -0.107},   // luminance
    {-0.449, 0.29, 0.077},   // red-green
    {0.086, -0.59, 0.501},   // blue-yellow
};
// Each blurred by a weighted sum of Gaussians exp(-(x^2 + y^2) / s^2),
// spreads s in degrees of visual angle. The weights of each plane are
// scaled to sum to 1, so that a uniform area keeps its colour and its
// CIELAB difference.
struct Gaussian {
  double weight;
  double spread;
};
constexpr Gaussian kLuminance[] = {{0.921, 0.0283}, {0.105, 0.133},
                                   {-0.108, 4.336}};
constexpr Gaussian kRedGreen[] = {{0.531, 0.0392}, {0.330, 0.494}};
constexpr Gaussian kBlueYellow[] = {{0.488, 0.0536}, {0.371, 0.386}};



// One plane (w x h) convolved along one direction with `k`.
std::vector<double> convolve(const std::vector<double>& in, int w, int h,
                             const std::vector<double>& k, bool along_x) {
  std::vector<double> out(in.size());
  int radius = (int)k.size() / 2;
  int n = along_x ? w : h;
  std::vector<int> at(n + 2 * radius);
  for (int i = 0; i < (int)at.size(); i++) at[i] = mirror(i - radius, n);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      int pos = along_x ? x : y;
      double s = 0;
      for (int j = 0; j < (int)k.size(); j++) {
        int q = at[pos + j];
        s += k[j] * (along_x ? in[(size_t)y * w + q] : in[(size_t)q * w + x]);
      }
      out[(size_t)y * w + x] = s;
    }
  }
  return out;
}

// A plane blurred by a sum of Gaussians; spreads in degrees.
std::vector<double> blur(const std::vector<double>& plane, int w, int h,
                         const Gaussian* g, int count, const Viewing& v) {
  double total = 0;
  for (int i = 0; i < count; i++) total += g[i].weight;
  std::vector<double> out(plane.size(), 0.0);
  for (int i = 0; i < count; i++) {
    // exp(-x^2 / s^2) is a Gaussian of standard deviation s / sqrt(2).
    double sd = g[i].spread / sqrt(2.0);
    std::vector<double> b = convolve(
        plane, w, h, tone::sampled_gaussian(sd * v.samples_per_degree_x), true);
    b = convolve(b, w, h, tone::sampled_gaussian(sd * v.samples_per_degree_y),
                 false);
    for (size_t p = 0; p < out.size(); p++) out[p] += g[i].weight / total * b[p];
  }
  return out;
}

}  // namespace

Spread spread_of(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / values.size();
  size_t rank = (size_t)ceil(0.95 * values.size());
  if (rank < 1) rank = 1;
  std::nth_element(values.begin(), values.begin() + (rank - 1), values.end());
  s.p95 = values[rank - 1];
  return s;
}

RgbImage region_of(const Picture& p, const Rect& r) {
  RgbImage im;
  im.width = r.width;
  im.height = r.height;
  im.rgb.resize((size_t)r.width * r.height * 3);
  for (int y = 0; y < r.height; y++)
    for (int x = 0; x < r.width * 3; x++)
      im.rgb[(size_t)y * r.width * 3 + x] =
          p.rgb[((size_t)(r.y + y) * p.width + r.x) * 3 + x] / 255.0;
  return im;
}

RgbImage light_doubled(const RgbImage& im) {
  RgbImage out = im;
  for (double& v : out.rgb)
    v = linear_to_srgb(std::min(1.0, 2 * srgb_to_linear(v)));
  return out;
}

double luminance(const double* rgb) {
  return 0.2126 * srgb_to_linear(rgb[0]) + 0.7152 * srgb_to_linear(rgb[1]) +
         0.0722 * srgb_to_linear(rgb[2]);
}

Viewing monitor_viewing(int screen_width, int screen_height) {
  const double kWidthCm = 24, kHeightCm = 18, kDistanceCm = 60;
  const double kDegree = M_PI / 180;
  Viewing v;
  v.samples_per_degree_x =
      screen_width / (2 * atan(kWidthCm / 2 / kDistanceCm) / kDegree);
  v.samples_per_degree_y =
      screen_height / (2 * atan(kHeightCm / 2 / kDistanceCm) / kDegree);
  return v;
}

ColourScience::ColourScience() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE xyz = cmsCreateXYZProfile();
  if (srgb && xyz)
    to_xyz_ = cmsCreateTransform(srgb, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL,
                                 INTENT_RELATIVE_COLORIMETRIC,
                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
  if (srgb) cmsCloseProfile(srgb);
  if (xyz) cmsCloseProfile(xyz);
}

ColourScience::~ColourScience() {
  if (to_xyz_) cmsDeleteTransform((cmsHTRANSFORM)to_xyz_);
}

std::vector<double> ColourScience::xyz(const RgbImage& im) const {
  size_t n = (size_t)im.width * im.height;
  std::vector<double> out(n * 3);
  cmsDoTransform((cmsHTRANSFORM)to_xyz_, im.rgb.data(), out.data(),
                 (cmsUInt32Number)n);
  return out;
}

std::vector<double> ColourScience::de2000_of_xyz(const std::vector<double>& a,
                                                 const std::vector<double>& b) {
  std::vector<double> de(a.size() / 3);
  for (size_t i = 0; i < de.size(); i++) {
    cmsCIEXYZ xa = {a[3 * i], a[3 * i + 1], a[3 * i + 2]};
    cmsCIEXYZ xb = {b[3 * i], b[3 * i + 1], b[3 * i + 2]};
    cmsCIELab la, lb;
    cmsXYZ2Lab(cmsD50_XYZ(), &la, &xa);
    cmsXYZ2Lab(cmsD50_XYZ(), &lb, &xb);
    de[i] = cmsCIE2000DeltaE(&la, &lb, 1, 1, 1);
  }
  return de;
}

std::vector<double> ColourScience::ciede2000(const RgbImage& a,
                                             const RgbImage& b) const {
  return de2000_of_xyz(xyz(a), xyz(b));
}

std::vector<double> ColourScience::scielab(const RgbImage& a,
                                           const RgbImage& b,
                                           const Viewing& v) const {
  const int w = a.width, h = a.height;
  const size_t n = (size_t)w * h;
  double back[3][3];
  invert3(kOpponent, back);
  std::vector<double> filtered[2];
  const RgbImage* images[2] = {&a, &b};
  for (int k = 0; k < 2; k++) {
    std::vector<double> x = xyz(*images[k]);
    std::vector<double> plane[3];
    for (int c = 0; c < 3; c++) {
      plane[c].resize(n);
      for (size_t p = 0; p < n; p++)
        plane[c][p] = kOpponent[c][0] * x[3 * p] +
                      kOpponent[c][1] * x[3 * p + 1] +
                      kOpponent[c][2] * x[3 * p + 2];
    }
    plane[0] = blur(plane[0], w, h, kLuminance, 3, v);
    plane[1] = blur(plane[1], w, h, kRedGreen, 2, v);
    plane[2] = blur(plane[2], w, h, kBlueYellow, 2, v);
    filtered[k].resize(n * 3);
    for (size_t p = 0; p < n; p++)
      for (int c = 0; c < 3; c++)
        filtered[k][3 * p + c] = back[c][0] * plane[0][p] +
                                 back[c][1] * plane[1][p] +
                                 back[c][2] * plane[2][p];
  }
  return de2000_of_xyz(filtered[0], filtered[1]);
}

}  // namespace vgapc
