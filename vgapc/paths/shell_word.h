// A host path written so that a person can paste it into a shell, and so
// that no control character from it reaches the terminal.
#ifndef VGAPC_PATHS_SHELL_WORD_H
#define VGAPC_PATHS_SHELL_WORD_H

#include <string>

namespace vgapc {

// `s` as it stands when it needs no quoting; in single quotes when it holds
// blanks or other characters the shell treats specially; as $'...' with
// \xHH escapes when it holds control characters.
std::string shell_word(const std::string& s);

}  // namespace vgapc

#endif
