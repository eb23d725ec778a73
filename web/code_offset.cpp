// Code addresses in the browser, for the run time's error line.
//
// Wasm has no return addresses that code can read: Emscripten's
// __builtin_return_address walks the JavaScript stack trace, which costs
// microseconds, and the run time takes the address on every file call
// although it needs it only when the call fails. So library.js answers
// __builtin_return_address with 0 at no cost, and the address is read from
// the stack trace here, once, when the error stop asks for it: the frame of
// the failing step's caller is still on the stack then.
//
// Which frame that is cannot be counted: the wasm optimiser inlines the
// error stop into some routines and not into others, so that a fixed depth
// names the caller's caller for one failure and the caller for another. It
// is the first frame that is none of the run time's routines that stop.
#include <stdint.h>

#include "platform/pc.h"
#include "runtime/checks.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/system.h"

extern "C" uint32_t web_error_site(const void* const* runtime, int count);

namespace pc {

namespace {

// The error stop and every routine of the run time that calls it, as
// function pointers (indices into the wasm table, which library.js turns
// into the functions' own indices).
const void* const kStops[] = {
    (const void*)&code_offset,     (const void*)&rt::ErrorAt,
    (const void*)&rt::RunError,    (const void*)&rt::Reset,
    (const void*)&rt::BlockRead,   (const void*)&rt::Close,
    (const void*)&rt::RangeCheck,  (const void*)&rt::RangeCheckU,
    (const void*)&rt::DivU32,      (const void*)&rt::ModU32,
    (const void*)&rt::DivS32,      (const void*)&rt::ModS32,
    (const void*)&rt::GetMem,
};

}  // namespace

uint32_t code_offset(const void* code) {
  if (code) return (uint32_t)(uintptr_t)code;  // a function's table index
  return web_error_site(kStops, (int)(sizeof kStops / sizeof *kStops));
}

}  // namespace pc
