// HUEBLEND's console: formatted output straight to the text screen at the
// cursor, and the keyboard through the BIOS.
//
// Output knows "%s" (a string), "%i" (a signed int in decimal) and "%%".
// "\r" returns the cursor to the first column and "\n" moves it down one line
// without changing the column, scrolling at the bottom; every other byte is
// shown as its glyph. The cursor lives in the BIOS data area and is set
// through the BIOS, so the BIOS and whatever mirrors the screen agree on it.
#ifndef RUNTIME_CONIO_H
#define RUNTIME_CONIO_H

#include <stdint.h>

namespace conio {

struct State {
  // The scan code an extended key delivers on the read after its 0.
  uint8_t pending_scan = 0;
  bool scan_pending = false;
};

extern State state;

void print(const char* format, ...);

// Nonzero while a key code is waiting; never waits, never removes it.
uint8_t key_pressed();

// One key code, without echo, waiting for it: an extended key gives 0 and,
// on the next call, its scan code.
uint8_t read_key();

}  // namespace conio

#endif
