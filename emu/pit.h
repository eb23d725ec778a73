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
  uint16_t value_at(uint64_t cycle) const;   // the counting element
  uint64_t edges_to(uint64_t cycle) const;   // rising edges up to `cycle`
  void settle(Time now);                     // edges so far, before a change

  uint8_t mode_ = 3;
  uint8_t access_ = 3;        // 1 low, 2 high, 3 low then high
  bool write_high_next_ = false;
  bool read_high_next_ = false;
  uint16_t latch_ = 0;
  bool latched_ = false;
  uint8_t low_byte_ = 0;
  uint32_t reload_ = 65536;
  bool counting_ = true;
  uint16_t held_ = 0;         // what the counter shows while stopped
  uint64_t start_cycle_ = 0;  // input clock on which the count was loaded
  Time edges_taken_to_ = 0;   // edges up to this time have been reported
  uint64_t cycles_taken_to_ = 0;  // the input clocks complete by then
  uint64_t edges_pending_ = 0;  // edges of a count replaced since then
  Time next_edge_at_ = 0;     // no edge comes before this time
};

// The 8259 interrupt controller, as far as IRQ 0 goes.
class Pic {
 public:
  bool claims_port(uint16_t port) const;  // 20h, 21h
  uint8_t in(uint16_t port, Time now);
  void out(uint16_t port, uint8_t value, Time now);

  void raise_irq0();        // sets the request bit
  // Requested, not masked, not in service.
  bool irq0_deliverable() const { return irr_ & ~imr_ & ~isr_ & 1; }
  void acknowledge_irq0();  // request -> in service (INTA)
  void end_of_interrupt();  // non-specific EOI
  bool irq0_in_service() const { return isr_ & 1; }
  uint8_t mask() const { return imr_; }

 private:
  uint8_t irr_ = 0, isr_ = 0, imr_ = 0;
  uint8_t read_isr_ = 0;  // OCW3: read ISR instead of IRR from port 20h
  uint8_t icw_expected_ = 0;  // initialization words still to come on 21h
  bool icw4_needed_ = false;
};

}  // namespace emu

#endif
