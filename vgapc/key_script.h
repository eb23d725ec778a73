// Scripted keys: the --keys list as keystrokes for the emulated keyboard.
#ifndef VGAPC_KEY_SCRIPT_H
#define VGAPC_KEY_SCRIPT_H

#include <string>
#include <vector>

#include "emu/keyboard.h"

namespace vgapc {

// Parses a key list (the syntax of --help) into keys in script order. On
// failure returns false with a one-line reason in *error.
bool parse_key_script(const std::string& list, std::vector<emu::Key>* keys,
                      std::string* error);

// The key called `name` (Enter, F1, PgUp, Ctrl-C, ...; case ignored).
bool named_key(const std::string& name, emu::Key* key);

// The key that types the printable ASCII character c on a US keyboard.
bool typed_key(char c, emu::Key* key);

}  // namespace vgapc

#endif
