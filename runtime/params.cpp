#include "runtime/params.h"

#include "platform/pc.h"

namespace rt {

namespace {

constexpr uint16_t kTailLength = 0x80;  // in the program prefix
constexpr uint16_t kTailText = 0x81;
constexpr uint16_t kTailMax = 127;      // the most the prefix has room for

bool IsDelimiter(uint8_t c) { return c <= ' '; }

uint8_t TailChar(uint16_t psp, uint16_t i) {
  return pc::peekb(psp, (uint16_t)(kTailText + i));
}

// Finds word `n` (from 1): its start and length; false if there is none.
bool FindWord(uint16_t n, uint16_t& start, uint16_t& length) {
  uint16_t psp = pc::psp();
  uint16_t size = pc::peekb(psp, kTailLength);
  if (size > kTailMax) size = kTailMax;
  uint16_t i = 0;
  uint16_t seen = 0;
  for (;;) {
    while (i < size && IsDelimiter(TailChar(psp, i))) i++;
    if (i >= size) return false;
    start = i;
    while (i < size && !IsDelimiter(TailChar(psp, i))) i++;
    length = (uint16_t)(i - start);
    if (++seen == n) return true;
  }
}

}  // namespace

uint16_t ParamCount() {
  uint16_t n = 0;
  uint16_t start, length;
  while (FindWord((uint16_t)(n + 1), start, length)) n++;
  return n;
}

void ParamStr(uint16_t n, String& word) {
  word.Length = 0;
  uint16_t start, length;
  if (n == 0 || !FindWord(n, start, length)) return;
  uint16_t psp = pc::psp();
  for (uint16_t i = 0; i < length; i++)
    AppendChar(word, (char)TailChar(psp, (uint16_t)(start + i)));
}

}  // namespace rt
