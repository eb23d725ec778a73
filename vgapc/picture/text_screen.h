// The text screen as the monitor shows it, drawn for the window: characters
// and attributes from display memory where the CRT controller scans them,
// colours through the Attribute Controller's palette and the DAC, and the
// cursor.
#ifndef VGAPC_PICTURE_TEXT_SCREEN_H
#define VGAPC_PICTURE_TEXT_SCREEN_H

#include <stdint.h>
#include <vector>

#include "emu/vga.h"
#include "vgapc/picture/font.h"

namespace vgapc {

struct TextPicture {
  int columns = 0, rows = 0;
  int width = 0, height = 0;  // 8 x 16 dots a character
  std::vector<uint8_t> rgb;   // 8 bits a channel
};

// What blinks is on or off, frame by frame: a VGA turns the cursor on and
// off every 16 frames, and blinking characters every 32.
struct BlinkPhase {
  bool cursor_on = true;
  bool characters_on = true;
};
BlinkPhase blink_phase(uint64_t frame);

// Draws the screen in that phase of blinking.
void draw_text_screen(const emu::Vga& vga, const Font& font, BlinkPhase phase,
                      TextPicture* out);

}  // namespace vgapc

#endif
