// BIOS start-up (the data area as the power-on self test leaves it) and the
// timer tick (IRQ 0).
#include <stdint.h>

#include "emu/bios_data.h"

namespace emu {

namespace {
constexpr uint32_t kTicksPerDay = 0x1800B0;  // 24 hours of 18.2 Hz ticks
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kNonSpecificEoi = 0x20;
}  // namespace

void Bios::power_on(Machine& m) {
  // Keyboard: empty buffer in its standard place, no shift keys down.
  bda::put8(m, bda::kKbdFlags, 0);
  bda::put8(m, bda::kKbdFlags + 1, 0);
  bda::put16(m, bda::kKbdHead, bda::kKbdBuffer);
  bda::put16(m, bda::kKbdTail, bda::kKbdBuffer);
  bda::put16(m, bda::kKbdBufStart, bda::kKbdBuffer);
  bda::put16(m, bda::kKbdBufEnd, bda::kKbdBuffer + 0x20);
  bda::put8(m, bda::kBreakFlag, 0);

  // Timer: midnight.
  bda::put16(m, bda::kTimerTicks, 0);
  bda::put16(m, bda::kTimerTicks + 2, 0);
  bda::put8(m, bda::kTimerOverflow, 0);

  // Video: a colour VGA with 256 KB.
  bda::put16(m, bda::kCrtcBase, 0x3D4);
  bda::put8(m, bda::kVideoCtl, 0x60);       // 256 KB, memory cleared on set
  bda::put8(m, bda::kVideoSwitches, 0xF9);  // feature bits, colour display
  bda::put8(m, bda::kVgaFlags, 0x11);       // VGA active, 400-line text
  bda::put8(m, bda::kDccIndex, 0x0B);

  set_mode(m, 0x03);
}

void Bios::int08(Machine& m) {
  uint32_t ticks = bda::get16(m, bda::kTimerTicks) |
                   ((uint32_t)bda::get16(m, bda::kTimerTicks + 2) << 16);
  if (++ticks >= kTicksPerDay) {
    ticks = 0;
    bda::put8(m, bda::kTimerOverflow, 1);
  }
  bda::put16(m, bda::kTimerTicks, (uint16_t)ticks);
  bda::put16(m, bda::kTimerTicks + 2, (uint16_t)(ticks >> 16));

  // The user timer hook, then the end of interrupt, as the AT BIOS does.
  pc::Regs r = {};
  m.call_far(m.vector(0x1C), r);
  m.io_out(kPicCommand, kNonSpecificEoi);
}

}  // namespace emu
