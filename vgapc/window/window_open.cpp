// The window's side in vgapc itself: SDL2 comes with the module.
#include "vgapc/module/module.h"
#include "vgapc/window/window.h"

namespace vgapc {

std::unique_ptr<Window> open_window(const WindowOptions& o,
                                    const std::string& title,
                                    std::string* error) {
  std::string why;
  const WindowModule* m = load_module<WindowModule>("window", &why);
  if (!m) {
    *error = "no window: " + why;
    return nullptr;
  }
  return m->open(o, title, error);
}

}  // namespace vgapc
