// Program start for the HUEBLEND side: the DOS command tail split into an
// argument vector, main called, the program ended through DOS with the low
// byte of main's result.
#ifndef RUNTIME_CSTART_H
#define RUNTIME_CSTART_H

#include <stdint.h>

namespace cstart {

typedef int16_t (*MainFunction)(int16_t argc, char** argv);

constexpr uint16_t kTailSize = 127;  // the most the prefix holds at 81h
constexpr uint16_t kNameSize = 16;
// A tail of 127 characters holds at most 64 words; argv[0] and the null
// pointer that ends the vector come on top.
constexpr uint16_t kMaxArgs = 66;

struct State {
  char name[kNameSize] = {};
  char tail[kTailSize + 1] = {};  // the words, each ended by a zero
  char* argv[kMaxArgs] = {};
  int16_t argc = 0;
};

extern State state;

// Splits the tail at blanks and tabs into state.argv (argv[0] = `name`).
void split_command_line(const char* name);

// Splits the command line, calls `main_function` and ends the program.
[[noreturn]] void run(MainFunction main_function, const char* name);

}  // namespace cstart

#endif
