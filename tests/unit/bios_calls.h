// An int 10h call on a whole machine, for the BIOS and mirror tests.
#ifndef TESTS_UNIT_BIOS_CALLS_H
#define TESTS_UNIT_BIOS_CALLS_H

#include <stdint.h>

#include "emu/machine.h"

namespace biostest {

inline pc::Regs int10(emu::Machine& m, uint16_t ax, uint16_t bx = 0,
                      uint16_t cx = 0, uint16_t dx = 0) {
  pc::Regs r = {};
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.software_interrupt(0x10, r);
  return r;
}

}  // namespace biostest

#endif
