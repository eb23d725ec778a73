// The pair colours and the file values of each program.
#include <string.h>

#include "dualpage/dualpage.h"
#include "emu/machine.h"
#include "hueblend/fieldvga/fieldvga.h"
#include "vgapc/picture/blend.h"
#include "vgapc/prepare/halftone/halftone.h"
#include "vgapc/prepare/halftone/halftone_colour.h"

namespace vgapc {

namespace {

// The palettes as the programs load them, run on a PC of their own. The
// programs' module state is put back afterwards, so that a program running
// on another machine meanwhile keeps its own.
void hueblend_palette() {
  fieldvga::State saved = fieldvga::state;
  fieldvga::build_palette();
  fieldvga::set_brightness(255);  // where fade_in leaves the DAC
  fieldvga::state = saved;
}

void rleview_palette() {
  dualpage::State saved = dualpage::state;
  dualpage::BuildTables();
  dualpage::LoadPalette(dualpage::state.PaletteTable);
  dualpage::state = saved;
}

// The red-blue and green entries that a level triple plots, as each
// program's plotting forms them.
void entries(Viewer v, int r, int g, int b, int* red_blue, int* green) {
  if (v == Viewer::kHueblend)
    *red_blue = (b == 0 ? 0 : 16 * (b - 1)) + r;
  else
    *red_blue = 16 * b + r;
  *green = 240 + g;
}

PairColours work_out(Viewer v) {
  emu::Machine m;
  m.power_on();
  emu::run_program(m, v == Viewer::kHueblend ? hueblend_palette
                                             : rleview_palette, "");
  uint8_t dac[256][3];
  for (int i = 0; i < 256; i++) m.vga.dac_entry((uint8_t)i, dac[i]);
  Blend mix(BlendKind::kLinear);
  const double* lin = tone::linear_of_8bit();
  PairColours p;
  memset(&p, 0, sizeof p);
  p.blue_levels = blue_levels(v);
  for (int b = 0; b < p.blue_levels; b++)
    for (int g = 0; g < 16; g++)
      for (int r = 0; r < 16; r++) {
        int rb, gr;
        entries(v, r, g, b, &rb, &gr);
        int i = PairColours::index(r, g, b);
        double y[2] = {0, 0};
        const double kY[3] = {0.2126, 0.7152, 0.0722};
        for (int c = 0; c < 3; c++) {
          p.perceived[i][c] = mix.mix(dac[rb][c], dac[gr][c]);
          y[0] += kY[c] * lin[dac_to_8bit(dac[rb][c])];
          y[1] += kY[c] * lin[dac_to_8bit(dac[gr][c])];
        }
        p.flicker[i] = (float)(y[0] > y[1] ? y[0] - y[1] : y[1] - y[0]);
      }
  return p;
}

}  // namespace

int blue_levels(Viewer v) { return v == Viewer::kHueblend ? 16 : 15; }

void file_value(Viewer v, const Levels& l, uint8_t rgb[3]) {
  // 16 L has bit 3 clear: HUEBLEND's dither never raises it, and both
  // programs take red and green as the value's top four bits.
  rgb[0] = (uint8_t)(16 * l.red);
  rgb[1] = (uint8_t)(16 * l.green);
  if (v == Viewer::kHueblend) {
    rgb[2] = (uint8_t)(16 * l.blue);
  } else {
    // RLEVIEW's blue is value * 14 div 255: the least value that gives B.
    rgb[2] = (uint8_t)((l.blue * 255 + 13) / 14);
  }
}

void halftone_grid(Viewer v, int* width, int* height) {
  *width = v == Viewer::kHueblend ? 320 : 319;
  *height = v == Viewer::kHueblend ? 400 : 199;
}

const PairColours& pair_colours(Viewer v) {
  if (v == Viewer::kHueblend) {
    static const PairColours hueblend = work_out(Viewer::kHueblend);
    return hueblend;
  }
  static const PairColours rleview = work_out(Viewer::kRleview);
  return rleview;
}

}  // namespace vgapc
