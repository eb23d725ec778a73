// fieldvga: the 320 x 400 two-field display of HUEBLEND.
//
// Display memory holds two complete pictures, the even field in the even
// bytes and the odd field in the odd bytes of every plane. Each pixel keeps
// its red-blue palette index in one field and its green index in the other;
// the timer interrupt shows the fields in alternate frames so the eye mixes
// the pair. The fades scale the palette without touching display memory.
#ifndef HUEBLEND_FIELDVGA_FIELDVGA_H
#define HUEBLEND_FIELDVGA_FIELDVGA_H

#include <stdint.h>

#include "platform/pc.h"

namespace fieldvga {

struct State {
  // Full-strength palette, 256 entries of red, green, blue (6-bit values):
  // written by build_palette, read by the fades.
  uint8_t palette_shadow[768] = {};

  // BIOS video mode found by field_mode_on, handed back by field_mode_off.
  uint8_t saved_video_mode = 3;

  // Shared with the timer interrupt handlers: each is read or written in one
  // access, which the interrupt cannot split; volatile keeps every poll and
  // update a real memory access.
  volatile uint16_t swap_count = 0;         // field swaps made by field_tick
  volatile uint16_t timer_count = 0;        // reload value of timer channel 0
  volatile uint16_t start_address = 0;      // 0x0000 even field, 0x8000 odd
  volatile uint16_t tick_accumulator = 0;   // wraps once per passed-on tick
  volatile pc::FarAddr saved_timer_vector = 0;  // offset word, segment word
  volatile uint16_t calibration_ticks = 0;  // interrupts in the current trial
};

extern State state;

// Palette and pixel encoding.
void build_palette();
void plot_pair(uint16_t x, uint16_t y, uint16_t red, uint16_t green,
               uint16_t blue);
void plot_pair_double(uint16_t x, uint16_t y, uint16_t red, uint16_t green,
                      uint16_t blue);

// Mode set-up and restore.
uint8_t vga_present();
void field_mode_on();
void field_mode_off();
void screen_off();
void screen_on();

// Field swapping from the timer interrupt.
void sync_timer();
void restore_timer();
pc::FarAddr field_tick(pc::Regs& r);
pc::FarAddr calibration_tick(pc::Regs& r);
void frame_count_set(uint16_t count);
uint16_t frame_count_get();

// Palette fades; a level scales the palette by level / 256.
void set_brightness(uint16_t level);
void fade_in();
void fade_out();
void fade_in_fast();
void fade_out_fast();

}  // namespace fieldvga

#endif
