/*
 * Carries a file through its steps, with the File record holding name, handle and record size
 * between them. Assign comes first, then Reset, and BlockRead and Close refuse a file whose IsOpen
 * is not set. DOS calls go through DosCall, and as ErrorAt never returns, the lines after a failed
 * test run only on success.
 */
#include "runtime/files.h"

#include "platform/pc.h"
#include "runtime/system.h"

namespace rt {

FileState files;

namespace {

constexpr uint8_t kDosInt = 0x21;
constexpr uint8_t kOpen = 0x3D;
constexpr uint8_t kClose = 0x3E;
constexpr uint8_t kRead = 0x3F;

// The error number of a failed call: the critical error if the int 24h
// handler met one during it, else DOS's code.
uint8_t Failure(const pc::Regs& r) {
  if (state.CriticalError) return state.CriticalError;
  return (uint8_t)r.ax;
}

// Runs one DOS file call; false if it failed.
bool DosCall(pc::Regs& r) {
  // Cleared first, so that a critical error left by an earlier call is not reported for this one.
  state.CriticalError = 0;
  pc::intcall(kDosInt, r);
  return !r.carry;
}

uint16_t NameLength(const File& f) {
  uint16_t n = 0;
  while (n < kFileNameSize - 1 && f.Name[n]) n++;
  return n;
}

// Closes the handle; 0 or the error number.
uint8_t CloseHandle(File& f) {
  pc::Regs r = {};
  r.ah = kClose;
  r.bx = f.Handle;
  f.IsOpen = false;
  if (!DosCall(r)) return Failure(r);
  return 0;
}

}  // namespace

void Assign(File& f, const String& name) {
  f = File();
  uint16_t n = name.Length < kFileNameSize - 1 ? name.Length
                                               : kFileNameSize - 1;
  for (uint16_t i = 0; i < n; i++) f.Name[i] = name.Chars[i];
  f.Name[n] = 0;
}

void Reset(File& f, uint16_t rec_size) {
  // Taken here, because inside a helper it would be an address in this layer, not in the caller's
  // step.
  const void* at = __builtin_return_address(0);
  if (f.IsOpen) {
    if (uint8_t e = CloseHandle(f)) ErrorAt(e, at);
  }
  pc::FarAddr name = pc::far_data(f.Name, (uint16_t)(NameLength(f) + 1));
  pc::Regs r = {};
  r.ah = kOpen;
  r.al = files.FileMode;
  r.ds = pc::far_seg(name);
  r.dx = pc::far_off(name);
  if (!DosCall(r)) ErrorAt(Failure(r), at);
  f.Handle = r.ax;
  f.RecSize = rec_size;
  f.IsOpen = true;
}

void BlockRead(File& f, void* buf, uint16_t count) {
  const void* at = __builtin_return_address(0);
  if (!f.IsOpen) ErrorAt(kFileNotOpen, at);
  uint32_t bytes = (uint32_t)count * f.RecSize;
  // DOS takes the count in 16 bits: 512 records of 128 bytes make 65536 and stop here.
  if (bytes > 0xFFFF) ErrorAt(kRangeCheck, at);
  if (bytes == 0) return;
  pc::FarAddr dst = pc::far_data(buf, (uint16_t)bytes);
  pc::Regs r = {};
  r.ah = kRead;
  r.bx = f.Handle;
  r.cx = (uint16_t)bytes;
  r.ds = pc::far_seg(dst);
  r.dx = pc::far_off(dst);
  if (!DosCall(r)) ErrorAt(Failure(r), at);
  // At the end of the file DOS reads fewer bytes without setting carry, so the count is compared
  // too.
  if (r.ax != bytes) ErrorAt(kShortRead, at);
}

void Close(File& f) {
  const void* at = __builtin_return_address(0);
  if (!f.IsOpen) ErrorAt(kFileNotOpen, at);
  if (uint8_t e = CloseHandle(f)) ErrorAt(e, at);
}

}  // namespace rt
