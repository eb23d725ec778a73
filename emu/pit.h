// The 8254 programmable interval timer, channel 0 (IRQ 0).
#ifndef EMU_PIT_H
#define EMU_PIT_H

#include <stdint.h>

#include "emu/clock.h"

namespace emu {

constexpr uint64_t kPitHz = 1193182;

class Pit {
 public:
  Pit();  // as the BIOS leaves it: channel 0 in mode 3, count 65536, running

  bool claims_port(uint16_t port) const;  // 40h-43h
  uint8_t in(uint16_t port, Time now);
  void out(uint16_t port, uint8_t value, Time now);

  // Rising edges of the channel 0 output (each one raises IRQ 0) that occur
  // in (last call, now]; the count is taken and reset.
  unsigned take_edges(Time now);

  // The time of the next rising edge of the output after `now`, or kNever.
  Time next_edge(Time now) const;

  uint8_t mode() const;       // 0..5
  uint32_t reload() const;    // 1..65536
  bool counting() const;      // false between a control word and its count

 private:
  struct State;
  // The helper that implements this device fills in its state here.
  uint8_t mode_ = 3;
  uint8_t access_ = 3;        // 1 low, 2 high, 3 low then high
  bool write_high_next_ = false;
  bool read_high_next_ = false;
  uint16_t latch_ = 0;
  bool latched_ = false;
  uint8_t low_byte_ = 0;
  uint32_t reload_ = 65536;
  bool counting_ = true;
  Time loaded_at_ = 0;        // when the current count started
  Time edges_taken_to_ = 0;   // edges up to this time have been reported
};

// The 8259 interrupt controller, as far as IRQ 0 goes.
class Pic {
 public:
  bool claims_port(uint16_t port) const;  // 20h, 21h
  uint8_t in(uint16_t port, Time now);
  void out(uint16_t port, uint8_t value, Time now);

  void raise_irq0();        // sets the request bit
  bool irq0_deliverable() const;  // requested, not masked, not in service
  void acknowledge_irq0();  // request -> in service (INTA)
  void end_of_interrupt();  // non-specific EOI
  bool irq0_in_service() const { return isr_ & 1; }
  uint8_t mask() const { return imr_; }

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  uint8_t read_isr_ = 0;  // OCW3: read ISR instead of IRR from port 20h
};

}  // namespace emu

#endif
