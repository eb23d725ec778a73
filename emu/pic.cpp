// The 8259 interrupt controller, as far as IRQ 0 goes.
//
// Only the timer line is wired, so priorities never come into play: a
// non-specific end of interrupt always ends IRQ 0.
#include "emu/pit.h"

namespace emu {

namespace {
constexpr uint16_t kCommand = 0x20;
constexpr uint16_t kData = 0x21;

constexpr uint8_t kIcw1 = 0x10;          // on the command port: start init
constexpr uint8_t kIcw1NeedIcw4 = 0x01;
constexpr uint8_t kIcw1Single = 0x02;    // no cascade: no ICW3
constexpr uint8_t kOcw3 = 0x08;          // else OCW2
constexpr uint8_t kOcw3ReadRegister = 0x02;  // bit 0 then picks ISR over IRR
constexpr uint8_t kOcw3ReadIsr = 0x01;
constexpr uint8_t kOcw2Command = 0xE0;
constexpr uint8_t kOcw2NonSpecificEoi = 0x20;
constexpr uint8_t kOcw2SpecificEoi = 0x60;
constexpr uint8_t kOcw2Level = 0x07;
constexpr uint8_t kIrq0 = 0x01;
}  // namespace

bool Pic::claims_port(uint16_t port) const {
  return port == kCommand || port == kData;
}

uint8_t Pic::in(uint16_t port, Time now) {
  if (port == kData) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic::out(uint16_t port, uint8_t value, Time now) {
  if (port == kData) {
    if (icw_expected_) {
      // ICW2 (vector base), ICW3 (cascade), ICW4 (mode): the vector base
      // stays 08h, as the machine finds the handler through entry 8.
      icw_expected_--;
      if (icw_expected_ == 0 && icw4_needed_) {
        icw4_needed_ = false;
        icw_expected_ = 1;
      }
      return;
    }
    imr_ = value;
    return;
  }
  if (value & kIcw1) {
    // Initialization clears the mask and selects the request register.
    icw_expected_ = (value & kIcw1Single) ? 1 : 2;
    icw4_needed_ = value & kIcw1NeedIcw4;
    imr_ = 0;
    read_isr_ = 0;
    return;
  }
  if (value & kOcw3) {
    if (value & kOcw3ReadRegister) read_isr_ = value & kOcw3ReadIsr;
    return;
  }
  uint8_t command = value & kOcw2Command;
  if (command == kOcw2NonSpecificEoi ||
      (command == kOcw2SpecificEoi && (value & kOcw2Level) == 0))
    end_of_interrupt();
  // Rotation and priority commands change nothing with one line wired.
}

void Pic::raise_irq0() { irr_ |= kIrq0; }


void Pic::acknowledge_irq0() {
  irr_ &= ~kIrq0;
  isr_ |= kIrq0;
}

void Pic::end_of_interrupt() { isr_ &= ~kIrq0; }

}  // namespace emu
