#include "emu/vga_attr.h"

#include "emu/vga_register_file.h"

namespace emu {
namespace vga {

namespace {
// Overscan and panning are not drawn: the frame holds the display area only.
constexpr RegSpec kPaletteSpec = {0x3F, 0x3F, 0x00};
constexpr RegSpec kSpec[AttributeController::kCount - 0x10] = {
    {0xEF, 0xEF, 0x00},  // Mode Control
    {0xFF, 0x00, 0x00},  // Overscan Color
    {0x3F, 0x0F, 0x00},  // Color Plane Enable
    {0x0F, 0x00, 0x00},  // Horizontal Pixel Panning
    {0x0F, 0x0F, 0x00},  // Color Select
};
constexpr RegSpec kIndexSpec = {0x3F, AttributeController::kPaletteAddressSource,
                                0x00};
}  // namespace

uint8_t AttributeController::write(uint8_t v) {
  if (expect_index) {
    expect_index = false;
    return store(index, v, kIndexSpec);
  }
  expect_index = true;
  uint8_t i = index & kIndexMask;
  if (i >= kCount) return kNoEffect;
  return store(reg[i], v, i < kModeControl ? kPaletteSpec : kSpec[i - 0x10]);
}

}  // namespace vga
}  // namespace emu
