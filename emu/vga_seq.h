// The Sequencer: dot clocking, screen off and the CPU's way into the planes.
#ifndef EMU_VGA_SEQ_H
#define EMU_VGA_SEQ_H

#include <stdint.h>

namespace emu {
namespace vga {

struct Sequencer {
  enum Index : uint8_t {
    kReset = 0x00,
    kClockingMode = 0x01,
    kMapMask = 0x02,
    kCharacterMapSelect = 0x03,
    kMemoryMode = 0x04,
    kCount
  };
  // Clocking Mode
  static constexpr uint8_t kDots8 = 0x01;         // 8 dots a character, not 9
  static constexpr uint8_t kDotClockHalf = 0x08;  // dot clock divided by 2
  static constexpr uint8_t kScreenOff = 0x20;
  // Memory Mode
  static constexpr uint8_t kOddEvenDisable = 0x04;  // CPU writes: planar
  static constexpr uint8_t kChain4 = 0x08;

  uint8_t index = 0;
  uint8_t reg[kCount] = {};

  uint8_t read_index() const { return index; }
  void write_index(uint8_t v) { index = v & 0x07; }
  uint8_t read_data() const { return index < kCount ? reg[index] : 0xFF; }
  uint8_t write_data(uint8_t v);  // an Effect

  bool dots8() const { return reg[kClockingMode] & kDots8; }
  bool dot_clock_half() const { return reg[kClockingMode] & kDotClockHalf; }
  bool screen_off() const { return reg[kClockingMode] & kScreenOff; }
  uint8_t map_mask() const { return reg[kMapMask]; }
  bool chain4() const { return reg[kMemoryMode] & kChain4; }
  bool odd_even_write() const { return !(reg[kMemoryMode] & kOddEvenDisable); }
};

}  // namespace vga
}  // namespace emu

#endif
