// The fixed palette and the colour-pair encoding of a pixel.
//
// Entries 0-239 carry red and blue (15 blue groups of 16 reds), entries
// 240-255 carry green. A pixel's word holds its red-blue index in one field
// and its green index in the other, swapped on every other pixel so that each
// frame shows a checkerboard of the two.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/fieldvga/vga_ports.h"

namespace fieldvga {

namespace {

void dac_entry(uint16_t& n, uint8_t red, uint8_t green, uint8_t blue) {
  pc::outb(kDacData, red);
  pc::outb(kDacData, green);
  pc::outb(kDacData, blue);
  state.palette_shadow[n++] = red;
  state.palette_shadow[n++] = green;
  state.palette_shadow[n++] = blue;
}

// Map Mask for the plane of column x, as one word write (index, mask).
inline void select_plane(uint16_t x) {
  pc::outw(kSequencerIndex, (uint16_t)((1u << (x & 3)) << 8 | kMapMask));
}

inline uint8_t red_blue_index(uint16_t red, uint16_t blue) {
  uint16_t t = (uint16_t)((uint8_t)blue * 16);
  if (t != 0) t -= 16;  // blue levels 0 and 1 share the first group
  return (uint8_t)(t + (uint8_t)red);
}

inline uint8_t green_index(uint16_t green) {
  return (uint8_t)((uint8_t)green + 0xF0);
}

}  // namespace

void build_palette() {
  pc::outb(kDacWriteIndex, 0);  // the DAC steps its index every third byte
  uint16_t n = 0;
  uint8_t blue = 0;
  for (uint8_t g = 0; g < 15; g++) {
    for (uint8_t r = 0; r < 16; r++) dac_entry(n, (uint8_t)(4 * r), 0, blue);
    blue += 4;
    if (blue == 4) blue += 4;  // the ramp runs 0, 8, 12, ..., 60
  }
  for (uint8_t k = 0; k < 16; k++) dac_entry(n, 0, (uint8_t)(4 * k), 0);
}

void plot_pair(uint16_t x, uint16_t y, uint16_t red, uint16_t green,
               uint16_t blue) {
  select_plane(x);
  uint16_t offset = (uint16_t)((uint16_t)(160 * y) + ((x >> 1) & 0xFFFE));
  uint8_t rb = red_blue_index(red, blue);
  uint8_t gi = green_index(green);
  // Even byte: the even field; (x + y) even shows red-blue there.
  uint16_t word = ((x + y) & 1) ? (uint16_t)(gi | rb << 8)
                                : (uint16_t)(rb | gi << 8);
  pc::pokew(kDisplaySegment, offset, word);
}

void plot_pair_double(uint16_t x, uint16_t y, uint16_t red, uint16_t green,
                      uint16_t blue) {
  select_plane(x);
  uint16_t offset = (uint16_t)(320 * (uint8_t)y + ((x >> 1) & 0xFFFE));
  uint8_t rb = red_blue_index(red, blue);
  uint8_t gi = green_index(green);
  // Rows 2y and 2y + 1 differ in parity, so they hold the pair exchanged.
  uint16_t even_row = (uint16_t)(rb | gi << 8);
  uint16_t odd_row = (uint16_t)(gi | rb << 8);
  if (x & 1) {
    uint16_t t = even_row;
    even_row = odd_row;
    odd_row = t;
  }
  pc::pokew(kDisplaySegment, offset, even_row);
  pc::pokew(kDisplaySegment, (uint16_t)(offset + 160), odd_row);
}

}  // namespace fieldvga
