// vgapc prepare: a picture of any format made into the TGA file that a
// viewer shows as intended, fitted to its screen.
#ifndef VGAPC_PREPARE_PREPARE_H
#define VGAPC_PREPARE_PREPARE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace vgapc {

enum class PrepareResult {
  kDone,
  kHelp,    // --help: the caller shows usage_text()
  kUsage,   // a bad command line; the reason is in *error
  kFailed,  // the picture could not be read or written; the reason is in *error
};

// `args` are the words after "prepare". On success a line on standard
// output names the file written and how to show it. An output refused
// before any work sets *exit_code (vgapc/paths/output_file.h); it is left as it
// is for other failures.
PrepareResult prepare_command(const std::vector<std::string>& args,
                              std::string* error, int* exit_code = nullptr);

// "#RRGGBB", "RRGGBB", "#RGB", "R,G,B" (0 to 255) or a plain colour name.
bool parse_colour(const std::string& s, uint8_t rgb[3]);

}  // namespace vgapc

#endif
