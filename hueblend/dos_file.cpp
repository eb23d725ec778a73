/*
 * Each call loads the registers, raises int 21h and takes any result from them; the handle
 * file_open returns serves the other calls until file_close.
 */
#include "hueblend/dos_file.h"

#include "platform/pc.h"

namespace hueblend {

namespace {

constexpr uint8_t kDos = 0x21;

uint16_t name_size(const char* name) {
  uint16_t n = 0;
  while (name[n] && n < 0xFFFF) n++;
  return (uint16_t)(n + 1);  // with its terminating zero
}

}  // namespace

int32_t file_open(const char* name) {
  pc::Regs r = {};
  pc::FarAddr a = pc::far_data(name, name_size(name));
  r.ah = 0x3D;
  r.al = 0x00;  // read only
  r.ds = pc::far_seg(a);
  r.dx = pc::far_off(a);
  pc::intcall(kDos, r);
  // The 32-bit result keeps -1 apart from every 16-bit handle.
  if (r.carry) return -1;
  return r.ax;
}

uint16_t file_read(uint16_t handle, uint8_t* buffer, uint16_t count) {
  pc::Regs r = {};
  pc::FarAddr a = pc::far_data(buffer, count);
  r.ah = 0x3F;
  r.bx = handle;
  r.cx = count;
  r.ds = pc::far_seg(a);
  r.dx = pc::far_off(a);
  pc::intcall(kDos, r);
  // On failure AX holds an error code, not a byte count.
  return r.carry ? 0 : r.ax;
}

void file_skip(uint16_t handle, int32_t distance) {
  pc::Regs r = {};
  r.ah = 0x42;
  r.al = 0x01;  // from the current position
  r.bx = handle;
  // CX:DX takes the signed distance: -960 is 0xFFFFFC40, so CX gets 0xFFFF and DX 0xFC40.
  r.cx = (uint16_t)((uint32_t)distance >> 16);
  r.dx = (uint16_t)distance;
  pc::intcall(kDos, r);
}

void file_close(uint16_t handle) {
  pc::Regs r = {};
  r.ah = 0x3E;
  r.bx = handle;
  pc::intcall(kDos, r);
}

}  // namespace hueblend
