// The DAC colours that a mode set loads: the 64 EGA-compatible colours for
// the text and 16-colour modes, the standard 256-colour set for mode 13h.
#include <stdint.h>

#include "emu/bios_data.h"

namespace emu {

namespace {

constexpr uint16_t kDacPixelMask = 0x3C6;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

// EGA colour i: bits 2-0 are red, green, blue at 2/3, bits 5-3 the same
// channels at 1/3.
void ega_colour(uint8_t i, uint8_t rgb[3]) {
  rgb[0] = (uint8_t)(((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21);
  rgb[1] = (uint8_t)(((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21);
  rgb[2] = (uint8_t)((i & 1) * 42 + ((i >> 3) & 1) * 21);
}

// The 16 colours that the attribute palette of the text modes selects.
const uint8_t kBaseColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

const uint8_t kGreyRamp[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                               28, 32, 36, 40, 45, 50, 56, 63};

// Nine hue circles of 24 entries: three intensities, each at three
// saturations, given by the five levels a channel steps through.
const uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// Level step of the red channel at hue h of 24: rising over blue to magenta,
// full through yellow, falling to green, off through cyan. Green and blue
// run the same curve a third of the circle later and earlier.
int red_step(int h) {
  h %= 24;
  if (h < 4) return h;
  if (h < 12) return 4;
  if (h < 16) return 16 - h;
  return 0;
}

void vga_colour(int i, uint8_t rgb[3]) {
  if (i < 16) {
    for (int c = 0; c < 3; c++) rgb[c] = kBaseColours[i][c];
  } else if (i < 32) {
    rgb[0] = rgb[1] = rgb[2] = kGreyRamp[i - 16];
  } else if (i < 248) {
    const uint8_t* lv = kHueLevels[(i - 32) / 24];
    int h = (i - 32) % 24;
    rgb[0] = lv[red_step(h)];
    rgb[1] = lv[red_step(h + 16)];
    rgb[2] = lv[red_step(h + 8)];
  } else {
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

}  // namespace

void load_default_palette(BiosPorts& p, uint8_t mode) {
  p.out(kDacPixelMask, 0xFF);
  p.out(kDacWriteIndex, 0);
  uint8_t rgb[3];
  if (mode == 0x13) {
    for (int i = 0; i < 256; i++) {
      vga_colour(i, rgb);
      for (int c = 0; c < 3; c++) p.out(kDacData, rgb[c]);
    }
  } else {
    // The other entries keep what they held, as on the real card.
    for (int i = 0; i < 64; i++) {
      ega_colour((uint8_t)i, rgb);
      for (int c = 0; c < 3; c++) p.out(kDacData, rgb[c]);
    }
  }
}

}  // namespace emu
