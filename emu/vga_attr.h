// The Attribute Controller: the 16-entry palette between the planes and the
// DAC, reached through one port that takes an index and a value in turn.
#ifndef EMU_VGA_ATTR_H
#define EMU_VGA_ATTR_H

#include <stdint.h>

namespace emu {
namespace vga {

struct AttributeController {
  enum Index : uint8_t {
    kPalette0 = 0x00,  // 00h-0Fh
    kModeControl = 0x10,
    kOverscanColor = 0x11,
    kColorPlaneEnable = 0x12,
    kHorizontalPixelPanning = 0x13,
    kColorSelect = 0x14,
    kCount
  };
  // Index byte
  static constexpr uint8_t kIndexMask = 0x1F;
  static constexpr uint8_t kPaletteAddressSource = 0x20;  // 0: screen black
  // Mode Control
  static constexpr uint8_t kGraphicsEnable = 0x01;
  static constexpr uint8_t kPalette54Select = 0x80;  // P5-4 from Color Select
  static constexpr uint8_t kColor8Bit = 0x40;

  uint8_t index = 0;         // with the palette address source bit
  bool expect_index = true;  // the flip-flop
  uint8_t reg[kCount] = {};

  // Port 3C0h write: the index or the data, as the flip-flop says.
  uint8_t write(uint8_t v);  // an Effect
  uint8_t read_index() const { return index; }
  uint8_t read_data() const {
    uint8_t i = index & kIndexMask;
    return i < kCount ? reg[i] : 0xFF;
  }
  // A read of Input Status 1.
  void reset_flip_flop() { expect_index = true; }

  bool palette_address_source() const { return index & kPaletteAddressSource; }
  bool color8() const { return reg[kModeControl] & kColor8Bit; }
  bool p54_select() const { return reg[kModeControl] & kPalette54Select; }
  uint8_t color_plane_enable() const { return reg[kColorPlaneEnable] & 0x0F; }
  uint8_t color_select() const { return reg[kColorSelect]; }
};

}  // namespace vga
}  // namespace emu

#endif
