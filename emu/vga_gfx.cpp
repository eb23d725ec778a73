#include "emu/vga_gfx.h"

#include "emu/vga_register_file.h"

namespace emu {
namespace vga {

namespace {
// Everything but the shift mode and the Miscellaneous register steers CPU
// cycles only.
constexpr RegSpec kSpec[GraphicsController::kCount] = {
    {0x0F, 0x00, 0x00},  // Set/Reset
    {0x0F, 0x00, 0x00},  // Enable Set/Reset
    {0x0F, 0x00, 0x00},  // Color Compare
    {0x1F, 0x00, 0x00},  // Data Rotate
    {0x03, 0x00, 0x00},  // Read Map Select
    {0x7B, 0x60, 0x00},  // Graphics Mode: shift register modes show
    {0x0F, 0x0F, 0x00},  // Miscellaneous
    {0x0F, 0x00, 0x00},  // Color Don't Care
    {0xFF, 0x00, 0x00},  // Bit Mask
};
}  // namespace

uint8_t GraphicsController::write_data(uint8_t v) {
  if (index >= kCount) return kNoEffect;
  return store(reg[index], v, kSpec[index]);
}

}  // namespace vga
}  // namespace emu
