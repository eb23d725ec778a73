// Host files whose names DOS cannot hold, handed to a program under a short
// name: an argument with a blank, a character outside printable ASCII, or
// more than 79 characters (what DOS takes of a path) that names an existing
// file reaches the program as, say, D:\PHOTO~1.TGA.
#ifndef VGAPC_RUN_DOS_NAMES_H
#define VGAPC_RUN_DOS_NAMES_H

#include <string>
#include <vector>

#include "emu/dos.h"

namespace vgapc {

// What DOS takes of a path (RLEVIEW hands it no more).
constexpr size_t kDosPathMax = 79;

// True when DOS cannot take `name` as it stands.
bool dos_cannot_hold(const std::string& name);

// Gives each such argument its short name in `dos` and puts the short name
// in its place; returns one note for each, naming the program `shown`.
std::vector<std::string> give_short_names(emu::Dos& dos,
                                          const std::string& shown,
                                          std::vector<std::string>* args);

}  // namespace vgapc

#endif
