// The ordered dither: a channel's low four bits of 8 or more round its level
// up on half of the screen positions, red on the opposite ones from green and
// blue. The phase repeats every 8 columns and 16 rows.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"

namespace hueblend {

namespace {

inline uint8_t level(uint8_t v, bool phase_fits) {
  uint8_t l = (uint8_t)(v >> 4);
  if ((v & 8) && phase_fits && l < 15) l++;
  return l;
}

}  // namespace

void plot_dithered(uint16_t x, uint16_t y, uint8_t red, uint8_t green,
                   uint8_t blue) {
  uint16_t phase = (uint16_t)(((x + y) ^ (x >> 2) ^ (y >> 3)) & 1);
  fieldvga::plot_pair(x, y, level(red, phase == 0), level(green, phase == 1),
                      level(blue, phase == 1));
}

}  // namespace hueblend
