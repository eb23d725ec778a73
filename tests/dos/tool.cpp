/*
 * Gives the DOS test tools their INT 21h calls, command-tail words, number conversion and
 * interrupt vectors. A request goes out in a zeroed register frame, with near buffers first turned
 * into segment and offset by far_data, and the carry flag on return marks failure.
 */
#include "tests/dos/tool.h"

namespace tool {

namespace {

uint16_t length(const char* s) {
  uint16_t n = 0;
  while (s[n]) n++;
  return n;
}

int32_t open_or_create(uint16_t ax, const char* name) {
  pc::FarAddr a = pc::far_data(name, length(name) + 1);
  pc::Regs r = {};
  r.ax = ax;
  r.cx = 0;  // attributes of a new file
  r.ds = pc::far_seg(a);
  r.dx = pc::far_off(a);
  pc::intcall(0x21, r);
  // A handle fills at most 16 bits, so in an int32_t it can't be mistaken for -1.
  return r.carry ? -1 : r.ax;
}

}  // namespace

void write(const char* s) {
  pc::FarAddr a = pc::far_data(s, length(s));
  write_far(1, pc::far_seg(a), pc::far_off(a), length(s));
}

void write_dec(uint32_t v) {
  char s[11];
  // Digits are filled in from the end; 4294967295 needs all ten places before the NUL.
  int i = 10;
  s[i] = 0;
  do {
    s[--i] = '0' + v % 10;
    v /= 10;
  } while (v);
  write(s + i);
}

void quit(uint8_t code) {
  pc::Regs r = {};
  r.ax = 0x4C00 | code;
  pc::intcall(0x21, r);
  for (;;) {
  }
}

bool Tail::next_word(char* out, uint8_t size) {
  uint16_t psp = pc::psp();
  uint8_t len = pc::peekb(psp, 0x80);
  while (pos < len && pc::peekb(psp, 0x81 + pos) <= ' ') pos++;
  if (pos >= len) return false;
  uint8_t n = 0;
  while (pos < len && pc::peekb(psp, 0x81 + pos) > ' ') {
    // An overlong word is cut but still consumed: with size 4, "ABCDE" gives "ABC" and the next
    // call starts after the E.
    if (n + 1 < size) out[n++] = pc::peekb(psp, 0x81 + pos);
    pos++;
  }
  out[n] = 0;
  return true;
}

bool parse(const char* s, uint8_t base, uint32_t* v) {
  *v = 0;
  if (!*s) return false;
  for (; *s; s++) {
    uint8_t c = *s | 0x20, d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      return false;
    if (d >= base) return false;
    *v = *v * base + d;
  }
  return true;
}

int32_t create_file(const char* name) { return open_or_create(0x3C00, name); }
int32_t open_file(const char* name) { return open_or_create(0x3D00, name); }

bool write_far(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count) {
  pc::Regs r = {};
  r.ah = 0x40;
  r.bx = handle;
  r.cx = count;
  r.ds = seg;
  r.dx = off;
  pc::intcall(0x21, r);
  // DOS reports a full disk as a short count without carry, so both are checked.
  return !r.carry && r.ax == count;
}

uint16_t read_file(uint16_t handle, void* buffer, uint16_t count) {
  pc::FarAddr a = pc::far_data(buffer, count);
  pc::Regs r = {};
  r.ah = 0x3F;
  r.bx = handle;
  r.cx = count;
  r.ds = pc::far_seg(a);
  r.dx = pc::far_off(a);
  pc::intcall(0x21, r);
  // An error and the end of the file both give 0.
  return r.carry ? 0 : r.ax;
}

void close_file(uint16_t handle) {
  pc::Regs r = {};
  r.ah = 0x3E;
  r.bx = handle;
  pc::intcall(0x21, r);
}

pc::FarAddr get_vector(uint8_t n) {
  return pc::make_far(pc::peekw(0, n * 4 + 2), pc::peekw(0, n * 4));
}

void set_vector(uint8_t n, pc::FarAddr a) {
  // An interrupt between the two writes would jump through a half-changed vector.
  pc::cli();
  pc::pokew(0, n * 4, pc::far_off(a));
  pc::pokew(0, n * 4 + 2, pc::far_seg(a));
  pc::sti();
}

}  // namespace tool
