// The check before a run: when the picture named on the command line of
// HUEBLEND or RLEVIEW is not in the form that program shows as intended,
// one line that says what will go wrong and the `vgapc prepare` command
// that fixes it. The program runs unchanged either way.
#ifndef VGAPC_RUN_FORM_CHECK_H
#define VGAPC_RUN_FORM_CHECK_H

#include <string>
#include <vector>

#include "emu/dos.h"

namespace vgapc {

// `program` is the program's name as vgapc knows it ("hueblend"); `tail` its
// DOS command tail; `args` and `typed` the arguments as the program gets
// them and as they were typed (they differ where a short name was given).
// Returns the line without its newline, or "" when there is nothing to say.
std::string form_check(const std::string& program, const emu::Dos& dos,
                       const std::string& tail,
                       const std::vector<std::string>& args,
                       const std::vector<std::string>& typed);

}  // namespace vgapc

#endif
