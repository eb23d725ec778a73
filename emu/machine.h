// The emulated PC: one virtual clock, the devices, memory and the vector
// table, and the platform calls of the program that runs on it.
//
// machine.cpp holds the cycles and the platform calls; machine_time.cpp
// time passing, with the stretches taken in one step; machine_run.cpp the
// control transfers and the run of a program.
#ifndef EMU_MACHINE_H
#define EMU_MACHINE_H

#include <setjmp.h>
#include <stdint.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>

#include "emu/bios.h"
#include "emu/clock.h"
#include "emu/dos.h"
#include "emu/keyboard.h"
#include "emu/pit.h"
#include "emu/program_space.h"
#include "emu/text_mirror.h"
#include "emu/vga.h"
#include "platform/pc.h"

namespace emu {

// Why a program run ended.
enum class Stop {
  kExit,          // the program ended through DOS
  kTimeLimit,     // virtual time ran past the limit
  kKeyStarved,    // it waits for a key and no key will ever come
  kBadAddress,    // control passed to an address where no code lives
};

// Entry addresses of the BIOS and DOS code, as the vector table holds them.
namespace rom {
constexpr pc::FarAddr kIret = 0xF000FF53;
constexpr pc::FarAddr kInt08 = 0xF000FEA5;
constexpr pc::FarAddr kInt09 = 0xF000E987;
constexpr pc::FarAddr kInt10 = 0xF000F065;
constexpr pc::FarAddr kInt16 = 0xF000E82E;
constexpr pc::FarAddr kInt21 = 0x00C91460;  // the DOS kernel in low memory
constexpr pc::FarAddr kInt23 = 0x00C91470;
constexpr pc::FarAddr kInt24 = 0x00C91480;
}  // namespace rom

class Machine {
 public:
  // Steps longer than this are cut at every timer edge.
  static constexpr Time kLongStep = 100 * kMicrosecond;

  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Memory cleared, every device as at power-on (no file open), vector
  // table, BIOS data area, timer running, mode 03h, time 0. What was set
  // up around the machine stays: sinks, the pixel policy, DOS's
  // directories, the keys given and the time limit.
  void power_on();

  Time now() const { return now_; }
  void set_time_limit(Time t) {
    time_limit_ = t;
    deadline_ = 0;
  }

  // The plain path: every fast path of the machine and the VGA off, each
  // call followed by the full round of tests. Slower, and giving the same
  // virtual time, events, frames and memory; the exactness test compares
  // the two.
  void set_reference_path(bool on);
  bool reference_path() const { return reference_; }

  // --- The platform calls, each charged its bus time. ---
  uint8_t port_in(uint16_t port);
  void port_out(uint16_t port, uint8_t value);
  void port_out16(uint16_t port, uint16_t value) {
    if (__builtin_expect(port_trace != nullptr, 0) ||
        !vga.out16_map_mask(port, value, now_))
      return port_out16_general(port, value);  // out of line
    advance(kIoCost);
  }
  uint8_t mem_read(uint16_t seg, uint16_t off);
  void mem_write(uint16_t seg, uint16_t off, uint8_t value) {
    uint32_t a = linear(seg, off);
    if (a < kVideoStart)
      ram_[a] = value;
    else if (!vga.write_plain(a, value, now_))
      return mem_write_above(a, value);  // out of line, with its charge
    advance(kMemCost);
  }
  uint16_t mem_read16(uint16_t seg, uint16_t off);
  void mem_write16(uint16_t seg, uint16_t off, uint16_t value);
  void mem_fill16(uint16_t seg, uint16_t off, uint16_t value, uint16_t count);
  void set_interrupt_flag(bool on);
  bool interrupt_flag() const { return if_; }
  void software_interrupt(uint8_t n, pc::Regs& r) {
    pc::FarAddr a = vector(n);
    // The key test of the drawing loops straight to the BIOS when the
    // vector leads there, as call_far would take it.
    if (a == rom::kInt16 && (r.ah == 0x01 || r.ah == 0x11) && !reference_) {
      bios.key_status(*this, r);
      advance(kIntCost);
      return;
    }
    interrupt(a, r);
  }

  // --- Cycles of the BIOS and DOS themselves (no charge; they charge their
  // work with `advance`). ---
  uint8_t io_in(uint16_t port);
  void io_out(uint16_t port, uint8_t value);
  // Conventional memory directly; the rest through the devices.
  uint8_t read8(uint32_t linear) {
    return linear < kVideoStart ? ram_[linear] : read8_above(linear);
  }
  void write8(uint32_t linear, uint8_t value) {
    if (linear < kVideoStart)
      ram_[linear] = value;
    else
      write8_above(linear, value);
  }
  uint16_t read16(uint32_t linear) {
    if (linear + 1 < kVideoStart) {
      uint16_t v;
      memcpy(&v, ram_ + linear, 2);  // little-endian, as the PC
      return v;
    }
    return read8(linear) | (uint16_t)(read8(linear + 1) << 8);
  }
  void write16(uint32_t linear, uint16_t value) {
    write8(linear, (uint8_t)value);
    write8(linear + 1, (uint8_t)(value >> 8));
  }
  static uint32_t linear(uint16_t seg, uint16_t off) {
    return ((uint32_t)seg << 4) + off;
  }
  // Offset, then segment: as a little-endian doubleword, the far address.
  pc::FarAddr vector(uint8_t n) {
    uint32_t a;
    memcpy(&a, ram_ + n * 4u, 4);
    return a;
  }
  void set_vector(uint8_t n, pc::FarAddr a);

  // Runs whatever lives at `a` (BIOS, DOS or a handler of the program),
  // following handlers that pass control on.
  void call_far(pc::FarAddr a, pc::Regs& r);

  // Time passes: the beam, the timer and timed keys catch up, and a due
  // interrupt is taken if the interrupt flag allows. Before the deadline
  // none of that has anything to do, so it is one comparison.
  void advance(Time dt) {
    Time target = now_ + dt;
    if (__builtin_expect(target < deadline_ && dt <= kLongStep, 1)) {
      now_ = target;
      return;
    }
    advance_to(target);
  }

  // The CPU idles in a BIOS key wait (interrupts enabled) until a key is in
  // the buffer, moving the clock from event to event.
  void wait_for_key();
  // The program tests or waits for a key (int 16h, DOS console input):
  // scripted, typed and automatic keys are struck here.
  void key_request(KeyRequest how) {
    mirror.key_requested(*this);
    if (reference_ || !keys.nothing_due(now_, vga.last_change()))
      keys.on_key_request(*this, how);
  }

  // Ends the program run (unwinds to run_program).
  [[noreturn]] void stop(Stop why, uint8_t exit_code);

  // Devices.
  Vga vga;
  Pit pit;
  Pic pic;
  Bios bios;
  Dos dos;
  KeyInput keys;
  TextMirror mirror;
  ProgramSpace space;

  // Count of IRQ 0 interrupts delivered, for tests and --stats.
  uint64_t irq0_delivered = 0;

  // Observers for the front end and tests (empty by default).
  // A key was taken out of the BIOS buffer by the program (int 16h 00h/10h,
  // DOS console input): the BIOS and DOS call key_consumed(), which also
  // lets a typed key that waits for room into the buffer.
  std::function<void()> on_key_consumed;
  void key_consumed() {
    if (on_key_consumed) on_key_consumed();
    keys.room_made(*this);
  }
  // The program opened a host file (int 21h 3Dh): its host path.
  std::function<void(const std::string&)> on_file_opened;
  // Every port cycle of the program (not of the BIOS): port, value, output?
  std::function<void(uint16_t, uint8_t, bool, Time)> port_trace;

  // Set by run_program.
  jmp_buf* exit_jump = nullptr;
  Stop stop_reason = Stop::kExit;
  uint8_t exit_code = 0;

 private:
  static constexpr uint32_t kVideoStart = 0xA0000;
  static constexpr uint32_t kRomStart = 0xC0000;
  static constexpr uint32_t kMemoryTop = 0x110000;  // 1 MB and what A20 reaches

  void port_out16_general(uint16_t port, uint16_t value);
  // INT to the handler at `a`.
  void interrupt(pc::FarAddr a, pc::Regs& r);
  uint8_t read8_above(uint32_t linear);
  void write8_above(uint32_t linear, uint8_t value);
  void mem_write_above(uint32_t linear, uint8_t value);
  void advance_to(Time target);
  void catch_up();
  // The earliest time at which catch_up may have something to do.
  Time next_event() const;
  void set_deadline() { deadline_ = reference_ ? 0 : next_event(); }
  // The interrupt flag set again: a pending IRQ 0 is due at once.
  void restore_if(bool on) {
    if (on && !if_) deadline_ = 0;
    if_ = on;
  }
  void take_timer_edges();
  void skip_polls();
  // `n` words of `value` from linear address `at` up, the last at `last`.
  void store_words(uint32_t at, uint32_t n, uint16_t value, Time last);
  void deliver_interrupts();
  bool run_rom(pc::FarAddr a, pc::Regs& r);

  uint8_t* ram_;
  Time now_ = 0;
  // No event comes before this time: a timer edge, one of the beam, a timed
  // key, the time limit, a deliverable interrupt. Any cycle that may bring one
  // earlier lowers it; 0 means "test after the next call".
  Time deadline_ = 0;
  bool reference_ = false;
  Time time_limit_ = kNever;
  bool if_ = true;
  // No timer edge comes before this time, unless the timer is programmed
  // (a port cycle to it sets this to 0).
  Time timer_due_ = 0;
  // The last Input Status 1 read, for skip_polls.
  uint16_t poll_port_ = 0;
  Time poll_end_ = 0;
  Time poll_stable_until_ = 0;
};

// The machine that the platform calls of the running program reach.
extern Machine* current;

// Runs one program from its entry with `tail` as its DOS command tail (the
// text after the program name, at most 126 characters). Returns when the
// program ends, however it ends.
struct RunResult {
  Stop stop;
  uint8_t exit_code;
};
RunResult run_program(Machine& m, void (*entry)(), const char* tail);

}  // namespace emu

#endif
