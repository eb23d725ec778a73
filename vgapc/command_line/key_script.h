// Scripted keys: the --keys list as keystrokes for the emulated keyboard.
#ifndef VGAPC_COMMAND_LINE_KEY_SCRIPT_H
#define VGAPC_COMMAND_LINE_KEY_SCRIPT_H

#include <string>
#include <vector>

#include "emu/clock.h"
#include "emu/keyboard.h"

namespace vgapc {

// How far the virtual clock may be taken: 2^63 ps, about 106 days. Times
// of keys and the time limit stay below it, so that no sum of them wraps.
constexpr emu::Time kClockEnd = (emu::Time)1 << 63;

// Parses a key list (the syntax of --help) into keys in script order; a
// key timed at or past `limit` (virtual time from the start) is refused.
// An item that looks like a mistyped key name is typed as text, with a note
// in *notes. On failure returns false with a one-line reason in *error.
bool parse_key_script(const std::string& list, emu::Time limit,
                      std::vector<emu::Key>* keys,
                      std::vector<std::string>* notes, std::string* error);

// The key called `name` (Enter, F1, PgUp, Ctrl-C, ...; case ignored).
bool named_key(const std::string& name, emu::Key* key);

// The key name that `text` is nearly (F and digits, or one slip from a
// name: a letter changed, added, dropped or two swapped), or empty.
std::string near_key_name(const std::string& text);

// The key that types the printable ASCII character c on a US keyboard.
bool typed_key(char c, emu::Key* key);

// The first character of UTF-8 text as a key: printable ASCII with its US
// scan code, or a character of code page 437 with scan code 0, as Alt and
// the keypad type it. `*used` is the length of the character in bytes.
bool text_key(const char* utf8, size_t* used, emu::Key* key);

// Ctrl and a letter a to z, which types no text: the letter's scan code
// with the control code (Ctrl-C is 2E03h, which the console layers take as
// a break).
bool control_key(char letter, emu::Key* key);

}  // namespace vgapc

#endif
