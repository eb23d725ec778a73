// The console text layer: text at the cursor, keys, text mode and the
// Ctrl-Break rule, all through the BIOS.
//
// Once Ctrl-Break has been pressed (int 1Bh) or ReadKey has read Ctrl-C, the
// next KeyPressed, ReadKey or write empties the key buffer and ends the
// program with exit code 255 after the exit procedures.
#ifndef RUNTIME_CRT_H
#define RUNTIME_CRT_H

#include <stdint.h>

#include "runtime/strings.h"

namespace crt {

// The most characters a typed line holds.
constexpr uint8_t kLineMax = 126;

struct State {
  uint8_t ActivePage = 0;  // display page that text goes to
  uint8_t ScanCode = 0;    // second half of an extended key, 0 if none
  bool BreakHit = false;   // Ctrl-Break or Ctrl-C waits to end the program
};

extern State state;

// Start-up: text mode 3 unless the BIOS reports a text mode; takes int 1Bh.
void CrtInit();

// Text at the cursor through BIOS teletype: CR goes to the left edge, LF one
// line down, scrolling at the bottom.
void Write(const char* s);
void WriteChar(uint8_t c);
// `s` and then CR LF.
void WriteLn(const char* s);
void WriteLn();
// Unsigned decimal, right-aligned in a field of `width` characters (wider
// when the number needs it).
void WriteNum(uint32_t value, uint8_t width);

// Whether a key waits; never waits and never removes it.
bool KeyPressed();
// Waits for a key. An extended key gives 0 and, on the next call, its scan
// code.
uint8_t ReadKey();

// One typed line into `line`, echoed at the cursor: Backspace deletes the
// last character, Esc clears the line, Enter ends it (echoed as CR LF).
// Characters past kLineMax, control characters and extended keys are
// dropped.
void ReadLn(rt::String& line);

// Sets a video mode through the BIOS (the mode set clears the screen).
void TextMode(uint8_t mode);

}  // namespace crt

#endif
