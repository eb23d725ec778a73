#include "vgapc/run/screen_scale.h"

#include <string.h>

namespace vgapc {

void four_to_three_size(int w, int h, int* out_w, int* out_h) {
  (void)h;
  *out_w = w < 640 ? 640 : w;
  *out_h = (*out_w * 3 + 2) / 4;
}

Picture scale_screen(const Picture& p, PngScale scale) {
  if (scale == PngScale::kNone || p.width <= 0 || p.height <= 0) return p;
  Picture out;
  four_to_three_size(p.width, p.height, &out.width, &out.height);
  out.rgb.resize((size_t)out.width * out.height * 3);
  // Blocks by nearest pixel: a screen pixel covers the output columns and
  // rows whose centres fall on it, so no colour is mixed with another.
  for (int y = 0; y < out.height; y++) {
    int sy = (int)(((long)y * 2 + 1) * p.height / (2L * out.height));
    const uint8_t* row = &p.rgb[(size_t)sy * p.width * 3];
    uint8_t* dst = &out.rgb[(size_t)y * out.width * 3];
    for (int x = 0; x < out.width; x++) {
      int sx = (int)(((long)x * 2 + 1) * p.width / (2L * out.width));
      memcpy(dst + x * 3, row + sx * 3, 3);
    }
  }
  return out;
}

}  // namespace vgapc
