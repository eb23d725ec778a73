#include "emu/machine.h"

#include <string.h>

namespace emu {

Machine* current = nullptr;

// Words and far addresses are read from emulated memory as host words.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the host must store words as the PC does");

Machine::Machine() : ram_(new uint8_t[kMemoryTop]()) {
  keys.watch_deadline(&deadline_);
}
Machine::~Machine() { delete[] ram_; }

void Machine::set_reference_path(bool on) {
  reference_ = on;
  vga.set_reference_path(on);
  deadline_ = 0;
}

void Machine::power_on() {
  memset(ram_, 0, kMemoryTop);
  now_ = 0;
  deadline_ = 0;
  if_ = true;
  vga.power_on();
  pit = Pit();
  timer_due_ = 0;
  pic = Pic();
  dos.close_all();
  keys.power_on();
  mirror.power_on();
  space.clear();
  irq0_delivered = 0;
  poll_port_ = 0;
  poll_end_ = 0;
  poll_stable_until_ = 0;
  for (int n = 0; n < 256; n++) set_vector(n, rom::kIret);
  set_vector(0x08, rom::kInt08);
  set_vector(0x09, rom::kInt09);
  set_vector(0x10, rom::kInt10);
  set_vector(0x16, rom::kInt16);
  set_vector(0x21, rom::kInt21);
  set_vector(0x23, rom::kInt23);
  set_vector(0x24, rom::kInt24);
  ram_[0xFFFFE] = 0xFC;  // model byte: AT class
  bios.power_on(*this);
}

// --- Cycles without charge ---

uint8_t Machine::io_in(uint16_t port) {
  if (vga.claims_port(port)) return vga.in(port, now_);
  if (pic.claims_port(port)) return pic.in(port, now_);
  if (pit.claims_port(port)) {
    if (pit.take_edges(now_)) pic.raise_irq0();
    timer_due_ = 0;
    deadline_ = 0;
    return pit.in(port, now_);
  }
  return 0xFF;  // nothing answers: the bus floats high
}

void Machine::io_out(uint16_t port, uint8_t value) {
  if (vga.claims_port(port)) {
    vga.out(port, value, now_);
    // A timing register may bring the next event of the beam closer.
    if (vga.event_due() < deadline_) deadline_ = vga.event_due();
  } else if (pic.claims_port(port)) {
    pic.out(port, value, now_);
    deadline_ = 0;  // an end of interrupt or a new mask may free IRQ 0
  } else if (pit.claims_port(port)) {
    // Edges before the write belong to the old count.
    if (pit.take_edges(now_)) pic.raise_irq0();
    pit.out(port, value, now_);
    timer_due_ = 0;
    deadline_ = 0;
  }
}

uint8_t Machine::read8_above(uint32_t linear) {
  if (linear < kRomStart)
    return vga.claims_memory(linear) ? vga.read(linear, now_) : 0xFF;
  return linear < kMemoryTop ? ram_[linear] : 0xFF;
}

void Machine::write8_above(uint32_t linear, uint8_t value) {
  // ROM and what lies past it ignore writes.
  if (linear < kRomStart && vga.claims_memory(linear))
    vga.write(linear, value, now_);
}

// The program's write that the inline path leaves: the devices' general
// path, then the cycle's charge, out of line so that the inline path calls
// nothing that returns into it.
__attribute__((noinline)) void Machine::mem_write_above(uint32_t linear,
                                                        uint8_t value) {
  write8_above(linear, value);
  advance(kMemCost);
}

void Machine::set_vector(uint8_t n, pc::FarAddr a) {
  write16(n * 4u, pc::far_off(a));
  write16(n * 4u + 2, pc::far_seg(a));
}

// --- The program's platform calls ---

uint8_t Machine::port_in(uint16_t port) {
  if (port == poll_port_ && now_ == poll_end_) skip_polls();
  uint8_t v = io_in(port);
  if (port_trace) port_trace(port, v, false, now_);
  if (vga.is_input_status_port(port)) {
    Time stable = vga.status_stable_until(now_);
    advance(kIoCost);
    poll_port_ = port;
    poll_end_ = now_;
    poll_stable_until_ = stable;
  } else {
    advance(kIoCost);
    poll_port_ = 0;
  }
  return v;
}

void Machine::port_out(uint16_t port, uint8_t value) {
  if (port_trace) port_trace(port, value, true, now_);
  io_out(port, value);
  advance(kIoCost);
}

// The word output that the inline path leaves: observers see both byte
// cycles, then the pair goes to the devices, and the cycle is charged.
__attribute__((noinline)) void Machine::port_out16_general(uint16_t port,
                                                           uint16_t value) {
  if (port_trace) {
    port_trace(port, (uint8_t)value, true, now_);
    port_trace(port + 1, (uint8_t)(value >> 8), true, now_);
  }
  if (!vga.out16_map_mask(port, value, now_)) {
    io_out(port, (uint8_t)value);
    io_out(port + 1, (uint8_t)(value >> 8));
  }
  advance(kIoCost);
}

uint8_t Machine::mem_read(uint16_t seg, uint16_t off) {
  uint8_t v = read8(linear(seg, off));
  advance(kMemCost);
  return v;
}

// A word access wraps inside its segment, as the offset does.
uint16_t Machine::mem_read16(uint16_t seg, uint16_t off) {
  uint16_t v = read8(linear(seg, off)) |
               (uint16_t)(read8(linear(seg, (uint16_t)(off + 1))) << 8);
  advance(kMemCost);
  return v;
}

void Machine::mem_write16(uint16_t seg, uint16_t off, uint16_t value) {
  write8(linear(seg, off), (uint8_t)value);
  write8(linear(seg, (uint16_t)(off + 1)), (uint8_t)(value >> 8));
  advance(kMemCost);
}

void Machine::set_interrupt_flag(bool on) {
  restore_if(on);
  advance(kFlagCost);
}

void Machine::interrupt(pc::FarAddr a, pc::Regs& r) {
  // INT clears the interrupt flag for a handler of the program's own; the
  // BIOS and DOS services run with interrupts enabled as theirs do.
  bool saved = if_;
  if (space.handler(a)) if_ = false;
  call_far(a, r);
  restore_if(saved);
  advance(kIntCost);
}

}  // namespace emu
