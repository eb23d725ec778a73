// The run time of the programs: program end through the exit-procedure chain,
// the run-time error stop and the interrupt vectors the run time takes over.
//
// Every variable of the run time lives in `state`; loading a program leaves
// it as State() has it.
#ifndef RUNTIME_SYSTEM_H
#define RUNTIME_SYSTEM_H

#include <stdint.h>

#include "platform/pc.h"

namespace rt {

typedef void (*ExitProcedure)();

// A vector taken over, with what it held before.
struct SavedVector {
  uint8_t Number = 0;
  pc::FarAddr Previous = 0;
};

constexpr uint8_t kMaxSavedVectors = 8;

struct State {
  // Exit-procedure chain: each procedure puts its predecessor back here.
  ExitProcedure ExitProc = nullptr;
  uint8_t ExitCode = 0;
  // Address of the failing step (segment high, offset low) while a run-time
  // error is on its way out; 0 at an orderly end.
  pc::FarAddr ErrorAddr = 0;
  // Display memory of the graphics modes.
  uint16_t SegA000 = 0xA000;
  // Set by the Ctrl-C handler (int 23h); the console layer acts on it.
  bool BreakHit = false;
  // 150 + the DOS critical-error code of the last int 24h, for the file
  // layer; 0 when none came.
  uint8_t CriticalError = 0;
  SavedVector SavedVectors[kMaxSavedVectors] = {};
  uint8_t SavedCount = 0;
};

extern State state;

// Start-up: takes over int 23h and int 24h.
void SystemInit();

// Ends the program with `code` after the exit procedures.
[[noreturn]] void Halt(uint8_t code);

// The run-time error stop, reported at the return address into the caller.
[[noreturn]] __attribute__((noinline)) void RunError(uint8_t code);

// The run-time error stop for a check routine: `return_address` is its
// return address into the failing step.
[[noreturn]] void ErrorAt(uint8_t code, const void* return_address);

// Error numbers of the run-time error stop.
constexpr uint8_t kShortRead = 100;
constexpr uint8_t kCriticalErrorBase = 150;
constexpr uint8_t kDivisionByZero = 200;
constexpr uint8_t kRangeCheck = 201;
constexpr uint8_t kHeapOverflow = 203;
constexpr uint8_t kBreakExitCode = 255;

}  // namespace rt

#endif
