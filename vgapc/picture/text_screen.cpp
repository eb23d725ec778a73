/*
 * Turns the VGA's registers and display memory into an RGB picture of the text screen.
 * draw_text_screen() first works out the geometry, the cursor and the 16 colours, then draws cell
 * by cell into a buffer it sizes itself. It keeps no state between calls: the caller gets the
 * blink state from blink_phase() and passes it in.
 */
#include "vgapc/picture/text_screen.h"

#include "vgapc/picture/blend.h"

namespace vgapc {

namespace {

// CRT controller registers.
constexpr uint8_t kHorizontalDisplayEnd = 0x01;
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kMaximumScanLine = 0x09;
constexpr uint8_t kCursorStart = 0x0A;
constexpr uint8_t kCursorEnd = 0x0B;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kCursorLocationHigh = 0x0E;
constexpr uint8_t kCursorLocationLow = 0x0F;
constexpr uint8_t kVerticalDisplayEnd = 0x12;
constexpr uint8_t kOffset = 0x13;
// Attribute Controller.
constexpr uint8_t kAttrModeControl = 0x10;
constexpr uint8_t kBlinkEnable = 0x08;
constexpr uint8_t kCursorDisable = 0x20;

}  // namespace

// Frames 0 to 15 show the cursor and 16 to 31 do not; characters are on for 0 to 31 and off for 32
// to 63.
BlinkPhase blink_phase(uint64_t frame) {
  BlinkPhase p;
  p.cursor_on = (frame / 16) % 2 == 0;
  p.characters_on = (frame / 32) % 2 == 0;
  return p;
}

void draw_text_screen(const emu::Vga& vga, const Font& font, BlinkPhase phase,
                      TextPicture* out) {
  int columns = vga.crtc_reg(kHorizontalDisplayEnd) + 1;
  uint8_t overflow = vga.crtc_reg(kOverflow);
  // Bits 1 and 6 of the overflow register are bits 8 and 9 of the height. With 0x8F in the
  // register and overflow 0x02 this is 143 + 256 + 1 = 400 lines, or 25 rows of 16.
  int lines = vga.crtc_reg(kVerticalDisplayEnd) + ((overflow & 0x02) << 7) +
              ((overflow & 0x40) << 3) + 1;
  int cell = (vga.crtc_reg(kMaximumScanLine) & 0x1F) + 1;
  int rows = lines / cell;
  if (columns > 132) columns = 132;
  if (rows < 1) rows = 1;
  if (rows > 60) rows = 60;
  int pitch = vga.crtc_reg(kOffset) * 2;  // characters a row in memory
  if (pitch == 0) pitch = columns;

  uint32_t start = (uint32_t)vga.crtc_reg(kStartAddressHigh) << 8 |
                   vga.crtc_reg(kStartAddressLow);
  uint32_t cursor = (uint32_t)vga.crtc_reg(kCursorLocationHigh) << 8 |
                    vga.crtc_reg(kCursorLocationLow);
  uint8_t cursor_start = vga.crtc_reg(kCursorStart);
  int cursor_top = cursor_start & 0x1F;
  int cursor_bottom = vga.crtc_reg(kCursorEnd) & 0x1F;
  bool cursor_shown = !(cursor_start & kCursorDisable) && phase.cursor_on;
  bool blink = vga.ac_reg(kAttrModeControl) & kBlinkEnable;

  // The 16 colours of the attribute bits: palette register, then the DAC.
  uint8_t colour[16][3];
  for (int i = 0; i < 16; i++) {
    uint8_t dac[3];
    vga.dac_entry(vga.ac_reg((uint8_t)i) & 0x3F, dac);
    for (int c = 0; c < 3; c++) colour[i][c] = dac_to_8bit(dac[c]);
  }

  out->columns = columns;
  out->rows = rows;
  out->width = columns * 8;
  out->height = rows * 16;
  out->rgb.assign((size_t)out->width * out->height * 3, 0);
  const uint8_t* chars = vga.plane(0);
  const uint8_t* attrs = vga.plane(1);
  for (int row = 0; row < rows; row++) {
    for (int col = 0; col < columns; col++) {
      // Counted in characters, as the cursor location is, so the two compare directly; only the
      // memory offset below is doubled, and it wraps at 64K.
      uint32_t index = start + (uint32_t)(row * pitch + col);
      // Odd/even: a character and its attribute share one even offset, the
      // character in plane 0 and the attribute in plane 1.
      uint32_t at = (index * 2) & 0xFFFF;
      uint8_t ch = chars[at];
      uint8_t attr = attrs[at];
      int fg = attr & 0x0F;
      // With blinking on, bit 7 is the blink flag and leaves three bits of background: 0x9F is a
      // blinking 15 on 1, but a steady 15 on 9 without.
      int bg = blink ? (attr >> 4) & 0x07 : attr >> 4;
      bool hidden = blink && (attr & 0x80) && !phase.characters_on;
      bool is_cursor = cursor_shown && (index & 0xFFFF) == (cursor & 0xFFFF);
      for (int y = 0; y < 16; y++) {
        // Character cells other than 16 lines are drawn 16 lines high.
        int scan = y * cell / 16;
        uint8_t bits = hidden ? 0 : font.glyph[ch][y];
        if (is_cursor && scan >= cursor_top && scan <= cursor_bottom)
          bits = 0xFF;
        uint8_t* p = &out->rgb[((size_t)(row * 16 + y) * out->width +
                                (size_t)col * 8) * 3];
        for (int x = 0; x < 8; x++, p += 3) {
          const uint8_t* c = colour[(bits & (0x80 >> x)) ? fg : bg];
          p[0] = c[0];
          p[1] = c[1];
          p[2] = c[2];
        }
      }
    }
  }
}

}  // namespace vgapc
