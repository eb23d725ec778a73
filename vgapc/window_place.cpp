#include <math.h>

#include "vgapc/window.h"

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
    // Whole factors: the aspect nearest 4:3 wins, then the larger area.
    // A pair more than a fifth off 4:3 only when nothing else fits.
    int best_sx = 1, best_sy = 1;
    double best_err = 1e9;
    long best_area = 0;
    for (int sx = 1; sx * pic_w <= window_w; sx++) {
      for (int sy = 1; sy * pic_h <= window_h; sy++) {
        double aspect = (double)(sx * pic_w) / (sy * pic_h);
        double err = fabs(log(aspect / (4.0 / 3.0)));
        long area = (long)sx * pic_w * sy * pic_h;
        bool close = err < 0.2, best_close = best_err < 0.2;
        bool better = close != best_close ? close
                      : close ? area > best_area ||
                                    (area == best_area && err < best_err)
                              : err < best_err;
        if (better) {
          best_sx = sx;
          best_sy = sy;
          best_err = err;
          best_area = area;
        }
      }
    }
    p.w = best_sx * pic_w;
    p.h = best_sy * pic_h;
  }
  p.x = (window_w - p.w) / 2;
  p.y = (window_h - p.h) / 2;
  return p;
}

}  // namespace vgapc
