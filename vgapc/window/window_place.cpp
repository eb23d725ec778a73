#include <algorithm>

#include "vgapc/window/window.h"

namespace vgapc {

Placement place_picture(int window_w, int window_h, int pic_w, int pic_h,
                        bool integer_scale) {
  Placement p;
  if (window_w <= 0 || window_h <= 0 || pic_w <= 0 || pic_h <= 0) return p;
  if (!integer_scale) {
    // The largest 4:3 rectangle inside the window.
    p.w = window_w;
    p.h = window_w * 3 / 4;
    if (p.h > window_h) {
      p.h = window_h;
      p.w = window_h * 4 / 3;
    }
  } else {
    // A whole multiple of the 4:3 size as wide as the mode (320 x 240 for
    // 320 x 200 and 320 x 400, 640 x 480, 720 x 540 for text), so that
    // every column is as wide as every other and the shape stays 4:3.
    int base_w = pic_w, base_h = (pic_w * 3 + 2) / 4;
    int k = std::min(window_w / base_w, window_h / base_h);
    if (k < 1) return place_picture(window_w, window_h, pic_w, pic_h, false);
    p.w = k * base_w;
    p.h = k * base_h;
  }
  p.x = (window_w - p.w) / 2;
  p.y = (window_h - p.h) / 2;
  return p;
}

}  // namespace vgapc
