#include "vgapc/blend.h"

#include <math.h>

namespace vgapc {

namespace {

// The sRGB transfer function and its inverse, on 0..1.
double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double l) {
  return l <= 0.0031308 ? 12.92 * l : 1.055 * pow(l, 1 / 2.4) - 0.055;
}

uint8_t to_8bit(double c) {
  double v = floor(c * 255 + 0.5);
  return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

std::vector<uint8_t> frame_rgb8(const emu::Frame& f) {
  std::vector<uint8_t> out(f.rgb.size());
  for (size_t i = 0; i < out.size(); i++) out[i] = dac_to_8bit(f.rgb[i]);
  return out;
}

Blend::Blend(BlendKind kind) {
  for (int a = 0; a < 64; a++) {
    for (int b = 0; b < 64; b++) {
      unsigned a8 = dac_to_8bit((uint8_t)a), b8 = dac_to_8bit((uint8_t)b);
      if (kind == BlendKind::kMean) {
        table_[a][b] = (uint8_t)((a8 + b8 + 1) / 2);
      } else {
        double l = (srgb_to_linear(a8 / 255.0) + srgb_to_linear(b8 / 255.0)) / 2;
        table_[a][b] = to_8bit(linear_to_srgb(l));
      }
    }
  }
}

std::vector<uint8_t> Blend::mix_frames(const emu::Frame& a,
                                       const emu::Frame& b) const {
  size_t n = a.rgb.size() < b.rgb.size() ? a.rgb.size() : b.rgb.size();
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; i++) out[i] = mix(a.rgb[i], b.rgb[i]);
  return out;
}

}  // namespace vgapc
