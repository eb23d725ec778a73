// SMOKE.COM: the DOS platform layer on its own, run in DOSBox by
// test_platform.py. Writes a line per check to standard output and ends
// with exit code 42 when all passed, else with the number of the first
// check that failed.
#include <stdint.h>

#include "platform/pc.h"
#include "tests/dos/tool.h"

namespace smoke {
namespace {

using tool::get_vector;
using tool::quit;
using tool::set_vector;
using tool::write;

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kTimerTicks = 0x6C;
constexpr uint8_t kTestVector = 0x60;

// Must be set by the static constructor, not by the image.
volatile uint16_t ctor_seed = 0x5A5A;
struct Seeded {
  uint16_t value;
  Seeded() : value(ctor_seed + 1) {}
};
Seeded seeded;

uint16_t zeroed[64];  // BSS
uint16_t fill_area[8];

volatile uint16_t ticks_seen;
volatile uint16_t handler_ss, handler_ds, handler_flags;
pc::FarAddr saved_timer;

void write_hex(uint16_t v) {
  char s[5];
  for (int i = 0; i < 4; i++) {
    uint8_t d = (v >> (12 - 4 * i)) & 15;
    s[i] = d < 10 ? '0' + d : 'A' + d - 10;
  }
  s[4] = 0;
  write(s);
}

void check(uint8_t number, bool ok, const char* what) {
  write(ok ? "ok   " : "FAIL ");
  write(what);
  write("\r\n");
  if (!ok) quit(number);
}

uint16_t get_ss() {
  uint16_t v;
  asm volatile("movw %%ss, %0" : "=r"(v));
  return v;
}

uint16_t get_ds() {
  uint16_t v;
  asm volatile("movw %%ds, %0" : "=r"(v));
  return v;
}

uint16_t get_flags() {
  uint16_t v;
  asm volatile("pushfw\n\tpopw %0" : "=r"(v));
  return v;
}

// A software interrupt of the program's own: registers in and out.
pc::FarAddr soft_handler(pc::Regs& r) {
  handler_ss = get_ss();
  handler_ds = get_ds();
  handler_flags = get_flags();
  r.ax = r.ax + 1;
  r.bx = r.cx ^ r.dx;
  r.si = 0x1357;
  r.es = r.ds;
  r.carry = 1;
  r.zero = 1;
  return 0;
}

// Timer handlers: one passes control on to the BIOS (which counts the tick
// and ends the interrupt), one ends the interrupt itself.
pc::FarAddr tick_passing_on(pc::Regs&) {
  ticks_seen = ticks_seen + 1;
  handler_ss = get_ss();
  handler_flags = get_flags();
  return saved_timer;
}

pc::FarAddr tick_ending(pc::Regs&) {
  ticks_seen = ticks_seen + 1;
  pc::outb(0x20, 0x20);  // non-specific end of interrupt
  return 0;
}

uint32_t bios_ticks() {
  return pc::peekw(kBiosData, kTimerTicks) |
         (uint32_t)pc::peekw(kBiosData, kTimerTicks + 2) << 16;
}

// Waits for `n` handler calls, at most `frames` vertical retraces (the
// timer may be the thing that does not work).
bool wait_ticks(uint16_t n, uint16_t frames = 140) {
  for (; frames; frames--) {
    if (ticks_seen >= n) return true;
    while (pc::inb(0x3DA) & 8) {
    }
    while (!(pc::inb(0x3DA) & 8)) {
    }
  }
  return ticks_seen >= n;
}

// Spins with SS on another segment until `n` handler calls have been
// seen (or the count runs out), as when an interrupt comes while DOS runs
// on its own stack. Returns the count left.
uint32_t wait_on_foreign_stack(uint16_t seg, uint16_t n) {
  uint32_t count = 0x00800000;
  asm volatile("movw %%ss, %%bx\n\t"
               "movl %%esp, %%edx\n\t"
               "cli\n\t"
               "movw %w[seg], %%ss\n\t"
               "movl $0xfffe, %%esp\n\t"
               "sti\n"
               "1:\tcmpw %w[n], %[ticks]\n\t"
               "jae 2f\n\t"
               "decl %%ecx\n\t"
               "jnz 1b\n"
               "2:\tcli\n\t"
               "movw %%bx, %%ss\n\t"
               "movl %%edx, %%esp\n\t"
               "sti"
               : "+c"(count)
               : [seg] "r"(seg), [n] "r"(n), [ticks] "m"(ticks_seen)
               : "ebx", "edx", "memory");
  return count;
}

}  // namespace

void Main() {
  // "/x N": end at once with exit code N (for the exit code read-back).
  uint16_t psp = pc::psp();
  if (pc::peekb(psp, 0x81) == ' ' && pc::peekb(psp, 0x82) == '/' &&
      pc::peekb(psp, 0x83) == 'x') {
    uint8_t code = 0;
    for (uint8_t i = 0x85; pc::peekb(psp, i) >= '0'; i++)
      code = code * 10 + pc::peekb(psp, i) - '0';
    quit(code);
  }

  write("platform smoke test\r\n");
  check(1, seeded.value == 0x5A5B, "static constructor ran");
  bool zero = true;
  for (uint16_t v : zeroed) zero = zero && v == 0;
  check(2, zero, "BSS cleared");

  // The command tail, echoed between brackets.
  check(3, psp == get_ds() && psp == get_ss(), "one segment");
  uint8_t len = pc::peekb(psp, 0x80);
  char tail[130];
  for (uint8_t i = 0; i < len; i++) tail[i] = pc::peekb(psp, 0x81 + i);
  tail[len] = 0;
  write("tail [");
  write(tail);
  write("]\r\n");
  check(4, pc::peekw(psp, 0) == 0x20CD, "prefix starts with INT 20h");

  // Far memory in the program's own segment, seen from C++.
  pc::FarAddr fa = pc::far_data(fill_area, sizeof fill_area);
  pc::fillw(pc::far_seg(fa), pc::far_off(fa) + 2, 0xBEEF, 6);
  pc::pokeb(pc::far_seg(fa), pc::far_off(fa), 0x34);
  pc::pokew(pc::far_seg(fa), pc::far_off(fa) + 14, 0x1234);
  check(5, fill_area[0] == 0x0034 && fill_area[1] == 0xBEEF &&
               fill_area[6] == 0xBEEF && fill_area[7] == 0x1234 &&
               pc::peekw(pc::far_seg(fa), pc::far_off(fa) + 2) == 0xBEEF &&
               pc::peekb(pc::far_seg(fa), pc::far_off(fa) + 3) == 0xBE,
        "far memory and fill");
  check(6, pc::code_offset((const void*)&Main) < 0xFF00 &&
               pc::code_offset((const void*)0x100) == 0,
        "code offset from the image start");

  // DOS: a failing call comes back with carry and the error code.
  static const char missing[] = "NOSUCH.XYZ";
  pc::FarAddr name = pc::far_data(missing, sizeof missing);
  pc::Regs r = {};
  r.ax = 0x3D00;
  r.ds = pc::far_seg(name);
  r.dx = pc::far_off(name);
  pc::intcall(0x21, r);
  check(7, r.carry == 1 && r.ax == 2, "open of a missing file: carry, 2");
  r = pc::Regs{};
  r.ax = 0x3508;
  pc::intcall(0x21, r);
  check(8, pc::make_far(r.es, r.bx) == get_vector(8), "get vector in ES:BX");
  check(9, get_ds() == psp && (get_flags() & 0x0400) == 0,
        "DS and direction flag kept");

  // A handler of our own as a software interrupt.
  pc::FarAddr old_test = get_vector(kTestVector);
  set_vector(kTestVector, pc::handler_address(soft_handler));
  check(10, pc::handler_address(soft_handler) == get_vector(kTestVector) &&
                pc::far_seg(get_vector(kTestVector)) == psp,
        "one entry per handler, in our segment");
  r = pc::Regs{};
  r.ax = 0x1233;
  r.cx = 0x00F0;
  r.dx = 0x0F00;
  r.ds = 0xB800;  // any segment: the entry must load its own
  asm volatile("std");
  pc::intcall(kTestVector, r);
  asm volatile("cld");
  check(11, r.ax == 0x1234 && r.bx == 0x0FF0 && r.si == 0x1357 &&
                r.es == 0xB800 && r.ds == 0xB800 && r.carry && r.zero,
        "registers and flags out of a handler");
  check(12, handler_ds == psp && (handler_flags & 0x0600) == 0,
        "handler: DS loaded, interrupts off, direction flag clear");
  set_vector(kTestVector, old_test);

  // The timer interrupt, passed on to the BIOS.
  saved_timer = get_vector(8);
  uint32_t before = bios_ticks();
  set_vector(8, pc::handler_address(tick_passing_on));
  bool came = wait_ticks(6);
  set_vector(8, saved_timer);
  uint32_t counted = bios_ticks() - before;
  write("ticks ");
  write_hex(ticks_seen);
  write(" bios ");
  write_hex((uint16_t)counted);
  write("\r\n");
  check(13, came, "timer handler called");
  check(14, counted >= ticks_seen && counted <= ticks_seen + 1u,
        "BIOS counted the ticks passed on");
  check(15, handler_ss == psp && (handler_flags & 0x0600) == 0,
        "timer handler on our stack, interrupts off");

  // The same while the interrupted code runs on a stack of its own.
  uint16_t foreign = psp + 0x1000;
  check(16, pc::peekw(psp, 2) >= foreign + 0x1000, "memory for a stack");
  ticks_seen = 0;
  handler_ss = 0;
  set_vector(8, pc::handler_address(tick_passing_on));
  came = wait_on_foreign_stack(foreign, 3) != 0;
  set_vector(8, saved_timer);
  check(17, came && handler_ss == psp, "timer handler off a foreign stack");

  // The timer interrupt, ended by the handler: the BIOS sees none.
  ticks_seen = 0;
  before = bios_ticks();
  set_vector(8, pc::handler_address(tick_ending));
  came = wait_ticks(4);
  set_vector(8, saved_timer);
  counted = bios_ticks() - before;
  check(18, came && counted == 0, "timer handler ending the interrupt");
  before = bios_ticks();
  ticks_seen = 0;
  wait_ticks(0xFFFF, 35);  // half a second
  check(19, bios_ticks() - before >= 6, "BIOS timer runs again");

  write("all checks passed\r\n");
  quit(42);
}

}  // namespace smoke
