#include "vgapc/picture/blend.h"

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

void dac_to_8bit_in_place(uint8_t* p, size_t n) {
  // A table, for --frames takes every frame through here.
  uint8_t to8[64];
  for (int v = 0; v < 64; v++) to8[v] = dac_to_8bit((uint8_t)v);
  for (size_t i = 0; i < n; i++) p[i] = to8[p[i] & 63];
}

std::vector<uint8_t> frame_rgb8(const emu::Frame& f) {
  std::vector<uint8_t> out(f.rgb.begin(), f.rgb.end());
  dac_to_8bit_in_place(out.data(), out.size());
  return out;
}

Blend::Blend(BlendKind kind) {
  // Each value's light once, and each pair once: the mix is symmetric.
  double light[64];
  for (int a = 0; a < 64; a++)
    light[a] = srgb_to_linear(dac_to_8bit((uint8_t)a) / 255.0);
  for (int a = 0; a < 64; a++) {
    for (int b = a; b < 64; b++) {
      unsigned a8 = dac_to_8bit((uint8_t)a), b8 = dac_to_8bit((uint8_t)b);
      uint8_t m;
      if (kind == BlendKind::kMean)
        m = (uint8_t)((a8 + b8 + 1) / 2);
      else
        m = to_8bit(linear_to_srgb((light[a] + light[b]) / 2));
      table_[a][b] = table_[b][a] = m;
    }
  }
}

std::vector<uint8_t> Blend::mix_frames(const emu::Frame& a,
                                       const emu::Frame& b) const {
  size_t n = a.rgb.size() < b.rgb.size() ? a.rgb.size() : b.rgb.size();
  std::vector<uint8_t> out(n);
  const uint8_t *pa = a.rgb.data(), *pb = b.rgb.data();
  uint8_t* o = out.data();
  for (size_t i = 0; i < n; i++) o[i] = mix(pa[i], pb[i]);
  return out;
}

}  // namespace vgapc
