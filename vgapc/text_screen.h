// The text screen as the monitor shows it, drawn for the window: characters
// and attributes from display memory where the CRT controller scans them,
// colours through the Attribute Controller's palette and the DAC, and the
// cursor.
#ifndef VGAPC_TEXT_SCREEN_H
#define VGAPC_TEXT_SCREEN_H

#include <stdint.h>
#include <vector>

#include "emu/vga.h"
#include "vgapc/font.h"

namespace vgapc {

struct TextPicture {
  int columns = 0, rows = 0;
  int width = 0, height = 0;  // 8 x 16 dots a character
  std::vector<uint8_t> rgb;   // 8 bits a channel
};

// Draws the screen. `blink_on` is the phase of the cursor and of blinking
// characters (each turns on and off about twice a second on a VGA).
void draw_text_screen(const emu::Vga& vga, const Font& font, bool blink_on,
                      TextPicture* out);

}  // namespace vgapc

#endif
