#include "runtime/system.h"

#include "runtime/vectors.h"

namespace rt {

State state;

namespace {

constexpr uint8_t kDosInt = 0x21;
constexpr uint8_t kDirectConsoleIo = 0x06;
constexpr uint8_t kTerminate = 0x4C;
constexpr uint8_t kCtrlCVector = 0x23;
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kCriticalFail = 3;  // int 24h answer: fail the DOS call

// DOS calls int 23h when it meets Ctrl-C; returning goes on with the call.
pc::FarAddr CtrlCHandler(pc::Regs&) {
  state.BreakHit = true;
  return 0;
}

// A critical error (drive not ready, ...) fails the DOS call without the
// Abort, Retry, Fail prompt; the code in DI waits for the file layer.
pc::FarAddr CriticalErrorHandler(pc::Regs& r) {
  state.CriticalError = (uint8_t)(kCriticalErrorBase + (uint8_t)r.di);
  r.al = kCriticalFail;
  return 0;
}

// Standard output through DOS, which the run-time error line goes to.
void PutChar(uint8_t c) {
  pc::Regs r = {};
  r.ah = kDirectConsoleIo;
  r.dl = c;
  pc::intcall(kDosInt, r);
}

void PutText(const char* s) {
  while (*s) PutChar((uint8_t)*s++);
}

void PutHex4(uint16_t v) {
  for (int shift = 12; shift >= 0; shift -= 4) {
    uint8_t d = (uint8_t)((v >> shift) & 0x0F);
    PutChar((uint8_t)(d < 10 ? '0' + d : 'A' + d - 10));
  }
}

void WriteErrorLine() {
  uint8_t code = state.ExitCode;
  PutText("Runtime error ");
  PutChar((uint8_t)('0' + code / 100));
  PutChar((uint8_t)('0' + code / 10 % 10));
  PutChar((uint8_t)('0' + code % 10));
  PutText(" at ");
  PutHex4(pc::far_seg(state.ErrorAddr));
  PutChar(':');
  PutHex4(pc::far_off(state.ErrorAddr));
  PutText(".\r\n");
}

[[noreturn]] void Terminate() {
  // Last installed runs first; each one puts its predecessor back.
  while (state.ExitProc) {
    ExitProcedure p = state.ExitProc;
    state.ExitProc = nullptr;
    p();
  }
  RestoreVectors();
  if (state.ErrorAddr) WriteErrorLine();
  pc::Regs r = {};
  r.ah = kTerminate;
  r.al = state.ExitCode;
  pc::intcall(kDosInt, r);
  __builtin_unreachable();  // function 4Ch does not return
}

}  // namespace

void SystemInit() {
  TakeVector(kCtrlCVector, CtrlCHandler);
  TakeVector(kCriticalErrorVector, CriticalErrorHandler);
}

void Halt(uint8_t code) {
  state.ExitCode = code;
  state.ErrorAddr = 0;
  Terminate();
}

void ErrorAt(uint8_t code, const void* return_address) {
  // Segment:offset counted from the start of the program image.
  uint32_t at = pc::code_offset(return_address);
  uint16_t seg = (uint16_t)((at >> 16) << 12);
  state.ExitCode = code;
  state.ErrorAddr = pc::make_far(seg, (uint16_t)at);
  Terminate();
}

void RunError(uint8_t code) {
  ErrorAt(code, __builtin_return_address(0));
}

}  // namespace rt
