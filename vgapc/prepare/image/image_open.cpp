// The image module's side in vgapc itself: libvips comes with the module.
#include "vgapc/module/module.h"
#include "vgapc/prepare/image/image.h"

namespace vgapc {

const ImageModule* image_module(std::string* error) {
  return load_module<ImageModule>("image", error);
}

bool parse_max_pixels(const std::string& s, uint64_t* n) {
  if (s.empty() || s.size() > 15) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (uint64_t)(c - '0');
  }
  *n = v;
  return true;
}

}  // namespace vgapc
