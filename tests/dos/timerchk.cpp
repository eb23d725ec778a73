// TIMERCHK.COM S <file> | C <file>: S saves the timer interrupt vector to
// <file>; C compares the vector with the saved one and counts BIOS timer
// ticks over 70 vertical retraces (one second), to show that a program put
// the vector and the timer's rate back. Writes what it found; exit code 0
// when all is as before, 1 vector changed, 2 rate wrong, 3 file trouble.
#include <stdint.h>

#include "platform/pc.h"
#include "tests/dos/tool.h"

namespace timerchk {
namespace {

uint16_t bios_ticks() { return pc::peekw(0x0040, 0x6C); }

void wait_retrace_start() {
  while (pc::inb(0x3DA) & 8) {
  }
  while (!(pc::inb(0x3DA) & 8)) {
  }
}

}  // namespace

void Main() {
  tool::Tail tail;
  char mode[4], name[80];
  if (!tail.next_word(mode, sizeof mode) ||
      !tail.next_word(name, sizeof name) ||
      ((mode[0] | 0x20) != 's' && (mode[0] | 0x20) != 'c')) {
    tool::write("usage: TIMERCHK S|C file\r\n");
    tool::quit(3);
  }
  static pc::FarAddr vector;
  vector = tool::get_vector(8);
  pc::FarAddr v = pc::far_data(&vector, sizeof vector);
  if ((mode[0] | 0x20) == 's') {
    int32_t h = tool::create_file(name);
    if (h < 0 || !tool::write_far((uint16_t)h, pc::far_seg(v),
                                  pc::far_off(v), sizeof vector))
      tool::quit(3);
    tool::close_file((uint16_t)h);
    tool::quit(0);
  }
  static pc::FarAddr saved;
  int32_t h = tool::open_file(name);
  if (h < 0 || tool::read_file((uint16_t)h, &saved, sizeof saved) != 4)
    tool::quit(3);
  tool::close_file((uint16_t)h);

  wait_retrace_start();
  uint16_t start = bios_ticks();
  for (int i = 0; i < 70; i++) wait_retrace_start();
  uint16_t ticks = bios_ticks() - start;
  tool::write(vector == saved ? "vector 8 as before, " : "vector 8 changed, ");
  tool::write_dec(ticks);
  tool::write(" ticks a second\r\n");
  if (vector != saved) tool::quit(1);
  tool::quit(ticks >= 16 && ticks <= 21 ? 0 : 2);
}

}  // namespace timerchk
