// Control transfers (the BIOS and DOS entries, handlers that pass control
// on) and the run of a program from its entry to its end.
#include <stdlib.h>
#include <string.h>

#include "emu/machine.h"

namespace emu {

// --- Control transfers ---

bool Machine::run_rom(pc::FarAddr a, pc::Regs& r) {
  switch (a) {
    case rom::kIret: return true;
    case rom::kInt08: bios.int08(*this); return true;
    case rom::kInt09: return true;  // keys reach the buffer through strike()
    case rom::kInt10: bios.int10(*this, r); return true;
    case rom::kInt16: bios.int16(*this, r); return true;
    case rom::kInt21: dos.int21(*this, r); return true;
    case rom::kInt23: stop(Stop::kExit, 0);  // DOS ends the program on ^C
    case rom::kInt24: r.al = 3; return true;  // fail the call, no prompt
    default: return false;
  }
}

void Machine::call_far(pc::FarAddr a, pc::Regs& r) {
  // A handler may pass control on; a chain longer than this is a loop.
  for (int hop = 0; hop < 32; hop++) {
    if (run_rom(a, r)) return;
    pc::Handler h = space.handler(a);
    if (!h) stop(Stop::kBadAddress, 0);
    pc::FarAddr next = h(r);
    if (!next) return;
    a = next;
  }
  stop(Stop::kBadAddress, 0);
}

void Machine::stop(Stop why, uint8_t code) {
  stop_reason = why;
  exit_code = code;
  if (exit_jump) longjmp(*exit_jump, 1);
  abort();  // no program is running: a caller's fault
}

// --- Running a program ---

RunResult run_program(Machine& m, void (*entry)(), const char* tail) {
  Machine* previous = current;
  current = &m;
  m.space.clear();

  // The program prefix: INT 20h at its start, the top of memory, and the
  // command tail at 80h (length, text, CR).
  uint32_t psp = Machine::linear(ProgramSpace::kPspSeg, 0);
  for (uint32_t i = 0; i < 0x100; i++) m.write8(psp + i, 0);
  m.write8(psp + 0, 0xCD);
  m.write8(psp + 1, 0x20);
  m.write16(psp + 2, 0x9FFF);
  size_t n = tail ? strlen(tail) : 0;
  if (n > 126) n = 126;
  m.write8(psp + 0x80, (uint8_t)n);
  for (size_t i = 0; i < n; i++) m.write8(psp + 0x81 + i, (uint8_t)tail[i]);
  m.write8(psp + 0x81 + n, 0x0D);

  jmp_buf jump;
  m.exit_jump = &jump;
  m.stop_reason = Stop::kExit;
  m.exit_code = 0;
  if (setjmp(jump) == 0) {
    entry();
    // Returning from the entry is a return to INT 20h: exit code 0.
    m.stop_reason = Stop::kExit;
    m.exit_code = 0;
  }
  m.exit_jump = nullptr;
  m.dos.close_all();
  // DOS takes back the Ctrl-C and critical-error vectors at every end.
  m.set_vector(0x23, rom::kInt23);
  m.set_vector(0x24, rom::kInt24);
  m.mirror.flush(m);
  current = previous;
  return RunResult{m.stop_reason, m.exit_code};
}

}  // namespace emu
