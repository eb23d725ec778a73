// The fuzz input taken apart into fields, and the stop for a broken
// property, for the targets that feed one parser.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace fuzz {

// Fields read from the front of the input; past its end every field is 0
// or empty, so that any input reads as a whole case.
struct Input {
  const uint8_t* p;
  size_t left;

  uint8_t u8() {
    if (!left) return 0;
    left--;
    return *p++;
  }
  uint16_t u16() { return (uint16_t)(u8() | u8() << 8); }
  // The bytes up to the next NUL or the end, without the NUL.
  std::string word() {
    std::string w;
    while (left) {
      left--;
      char c = (char)*p++;
      if (!c) break;
      w += c;
    }
    return w;
  }
  // The rest as words between NULs, at most `max` of them.
  std::vector<std::string> words(size_t max) {
    std::vector<std::string> out;
    while (left && out.size() < max) out.push_back(word());
    return out;
  }
  std::vector<uint8_t> rest() {
    std::vector<uint8_t> out(p, p + left);
    p += left;
    left = 0;
    return out;
  }
};

// A property that does not hold: said on stderr, and the input kept as a
// crash by libFuzzer.
[[noreturn]] inline void broken(const char* format, ...) {
  va_list args;
  va_start(args, format);
  fputs("property broken: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  abort();
}

// What the parsers give as a reason: one line, not empty.
inline void check_reason(const std::string& reason, const char* what) {
  if (reason.empty() || reason.find('\n') != std::string::npos)
    broken("%s: the reason is not one line: \"%s\"", what, reason.c_str());
}

}  // namespace fuzz

#endif
