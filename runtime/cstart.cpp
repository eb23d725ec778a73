#include "runtime/cstart.h"

#include "platform/pc.h"

namespace cstart {

State state;

namespace {

constexpr uint16_t kTailLength = 0x80;  // in the program prefix
constexpr uint16_t kTailText = 0x81;

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void split_command_line(const char* name) {
  uint16_t i = 0;
  for (; name[i] && i < kNameSize - 1; i++) state.name[i] = name[i];
  state.name[i] = 0;

  // The tail ends at its length or at the CR after it, whichever is first.
  uint16_t psp = pc::psp();
  uint16_t length = pc::peekb(psp, kTailLength);
  if (length > kTailSize) length = kTailSize;
  uint16_t n = 0;
  for (; n < length; n++) {
    char c = (char)pc::peekb(psp, (uint16_t)(kTailText + n));
    if (c == '\r') break;
    state.tail[n] = c;
  }
  state.tail[n] = 0;

  int16_t argc = 0;
  state.argv[argc++] = state.name;
  char* p = state.tail;
  while (*p) {
    while (is_blank(*p)) *p++ = 0;
    if (!*p) break;
    state.argv[argc++] = p;
    while (*p && !is_blank(*p)) p++;
  }
  state.argv[argc] = nullptr;
  state.argc = argc;
}

void run(MainFunction main_function, const char* name) {
  split_command_line(name);
  int16_t result = main_function(state.argc, state.argv);
  pc::Regs r = {};
  r.ah = 0x4C;  // end with an exit code
  r.al = (uint8_t)result;
  pc::intcall(0x21, r);
  for (;;) {
  }  // DOS does not come back
}

}  // namespace cstart
