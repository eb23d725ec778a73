// A build without SDL2: no window, only the headless outputs.
#include "vgapc/window.h"

namespace vgapc {

bool windows_built() { return false; }

std::unique_ptr<Window> open_window(const WindowOptions&, const std::string&,
                                    std::string* error) {
  *error = "this vgapc was built without SDL2, so it has no window";
  return nullptr;
}

}  // namespace vgapc
