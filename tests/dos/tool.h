// What the test-only DOS tools share: DOS calls and the command tail.
#ifndef TESTS_DOS_TOOL_H
#define TESTS_DOS_TOOL_H

#include <stdint.h>

#include "platform/pc.h"

namespace tool {

// Writes to standard output (DOS handle 1).
void write(const char* s);
void write_dec(uint32_t v);

[[noreturn]] void quit(uint8_t code);

// The command tail as words: next_word copies the next blank-separated
// word into `out` (at most `size` - 1 characters) and returns false when
// none is left.
struct Tail {
  uint8_t pos = 0;
  bool next_word(char* out, uint8_t size);
};
// A number of the given base (10 or 16); false when `s` is no number.
bool parse(const char* s, uint8_t base, uint32_t* v);

// Files: a handle, or -1 when DOS refuses.
int32_t create_file(const char* name);
int32_t open_file(const char* name);
// Writes `count` bytes from seg:off.
bool write_far(uint16_t handle, uint16_t seg, uint16_t off, uint16_t count);
uint16_t read_file(uint16_t handle, void* buffer, uint16_t count);
void close_file(uint16_t handle);

pc::FarAddr get_vector(uint8_t n);
void set_vector(uint8_t n, pc::FarAddr a);

}  // namespace tool

#endif
