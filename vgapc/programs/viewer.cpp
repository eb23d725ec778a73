#include "vgapc/programs/viewer.h"

#include <string.h>

#include "vgapc/programs/programs.h"

namespace vgapc {

const char* viewer_name(Viewer v) {
  return v == Viewer::kHueblend ? "HUEBLEND" : "RLEVIEW";
}

bool find_viewer(const std::string& name, Viewer* v) {
  const Program* p = find_program(name);
  if (!p) return false;
  if (strcmp(p->name, "hueblend") == 0) *v = Viewer::kHueblend;
  else if (strcmp(p->name, "rleview") == 0) *v = Viewer::kRleview;
  else return false;
  return true;
}

}  // namespace vgapc
