// The Graphics Controller: the CPU's data path into the planes, the memory
// map and the 256-colour shift.
#ifndef EMU_VGA_GFX_H
#define EMU_VGA_GFX_H

#include <stdint.h>

namespace emu {
namespace vga {

struct GraphicsController {
  enum Index : uint8_t {
    kSetReset = 0x00,
    kEnableSetReset = 0x01,
    kColorCompare = 0x02,
    kDataRotate = 0x03,
    kReadMapSelect = 0x04,
    kGraphicsMode = 0x05,
    kMiscellaneous = 0x06,
    kColorDontCare = 0x07,
    kBitMask = 0x08,
    kCount
  };
  // Data Rotate
  static constexpr uint8_t kRotateCountMask = 0x07;
  static constexpr int kFunctionShift = 3;  // 0 replace, 1 AND, 2 OR, 3 XOR
  // Graphics Mode
  static constexpr uint8_t kWriteModeMask = 0x03;
  static constexpr uint8_t kReadMode1 = 0x08;  // colour compare
  static constexpr uint8_t kHostOddEven = 0x10;
  static constexpr uint8_t kShift256 = 0x40;
  // Miscellaneous
  static constexpr uint8_t kGraphics = 0x01;
  static constexpr uint8_t kChainOddEven = 0x02;
  static constexpr int kMemoryMapShift = 2;

  uint8_t index = 0;
  uint8_t reg[kCount] = {};

  uint8_t read_index() const { return index; }
  void write_index(uint8_t v) { index = v & 0x0F; }
  uint8_t read_data() const { return index < kCount ? reg[index] : 0xFF; }
  uint8_t write_data(uint8_t v);  // an Effect

  uint8_t write_mode() const { return reg[kGraphicsMode] & kWriteModeMask; }
  bool read_mode1() const { return reg[kGraphicsMode] & kReadMode1; }
  bool host_odd_even() const { return reg[kGraphicsMode] & kHostOddEven; }
  bool shift256() const { return reg[kGraphicsMode] & kShift256; }
  bool graphics() const { return reg[kMiscellaneous] & kGraphics; }
  uint8_t memory_map() const {
    return (reg[kMiscellaneous] >> kMemoryMapShift) & 3;
  }
  uint8_t rotate_count() const { return reg[kDataRotate] & kRotateCountMask; }
  uint8_t function() const { return (reg[kDataRotate] >> kFunctionShift) & 3; }
};

}  // namespace vga
}  // namespace emu

#endif
