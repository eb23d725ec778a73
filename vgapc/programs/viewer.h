// The two programs that show picture files, as the front end's picture
// tools (prepare, the form check, the fit) name them.
#ifndef VGAPC_PROGRAMS_VIEWER_H
#define VGAPC_PROGRAMS_VIEWER_H

#include <string>

namespace vgapc {

enum class Viewer { kHueblend, kRleview };

// "HUEBLEND" or "RLEVIEW", as the program calls itself on DOS.
const char* viewer_name(Viewer v);

// The viewer called `name` (any case, with or without .COM or .EXE, as
// find_program takes it); false for COLCHART or an unknown name.
bool find_viewer(const std::string& name, Viewer* v);

}  // namespace vgapc

#endif
