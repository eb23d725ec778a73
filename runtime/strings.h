// Length-counted strings of up to 255 characters, as the programs' names
// and typed lines are held.
#ifndef RUNTIME_STRINGS_H
#define RUNTIME_STRINGS_H

#include <stdint.h>

namespace rt {

constexpr uint16_t kStringMax = 255;

struct String {
  uint8_t Length = 0;
  char Chars[kStringMax] = {};
};

// Appends `text`; whatever would pass 255 characters is dropped.
void Append(String& s, const char* text);
void AppendChar(String& s, char c);

// Whether `c` occurs anywhere in `s`.
bool Contains(const String& s, char c);

}  // namespace rt

#endif
