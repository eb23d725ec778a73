/*
 * Append goes through AppendChar for each character, so one test there keeps the byte-sized Length
 * from wrapping.
 */
#include "runtime/strings.h"

namespace rt {

void AppendChar(String& s, char c) {
  if (s.Length < kStringMax) s.Chars[s.Length++] = c;
}

void Append(String& s, const char* text) {
  while (*text) AppendChar(s, *text++);
}

bool Contains(const String& s, char c) {
  for (uint16_t i = 0; i < s.Length; i++)
    if (s.Chars[i] == c) return true;
  return false;
}

}  // namespace rt
