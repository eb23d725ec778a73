// Palette fades: the DAC loaded with the palette shadow scaled by a level.
//
// The blue byte of each entry, which makes the DAC take the entry over, is
// held back until a blanking interval begins, so the entries change one per
// drawn scan line and a fade is paced by the display, not the processor.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/fieldvga/vga_ports.h"

namespace fieldvga {

namespace {

inline uint8_t scale(uint8_t value, uint8_t level) {
  return (uint8_t)((uint16_t)(value * level) >> 8);
}

}  // namespace

void set_brightness(uint16_t level) {
  uint8_t l = (uint8_t)level;
  pc::outb(kDacWriteIndex, 0);
  const uint8_t* p = state.palette_shadow;
  for (uint16_t i = 0; i < 256; i++, p += 3) {
    pc::outb(kDacData, scale(p[0], l));
    pc::outb(kDacData, scale(p[1], l));
    uint8_t blue = scale(p[2], l);
    // The end of the current blanking interval, then the start of the next.
    while (pc::inb(kInputStatus1) & kDisplayEnableOff) {
    }
    while (!(pc::inb(kInputStatus1) & kDisplayEnableOff)) {
    }
    pc::outb(kDacData, blue);
  }
}

void fade_in() {
  for (uint16_t l = 0; l <= 255; l++) set_brightness(l);
}

void fade_out() {
  for (uint16_t l = 256; l-- > 0;) set_brightness(l);
}

void fade_in_fast() {
  for (uint16_t l = 0; l <= 254; l += 2) set_brightness(l);
  set_brightness(255);
}

void fade_out_fast() {
  for (uint16_t l = 256; l > 0;) {
    l -= 2;
    set_brightness(l);
  }
}

}  // namespace fieldvga
