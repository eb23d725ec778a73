#include "emu/vga_crtc.h"

#include "emu/vga_register_file.h"

namespace emu {
namespace vga {

namespace {
// The start address is not a picture change: the display takes it over at
// the vertical retrace, and the frame cache keys on the latched value.
constexpr RegSpec kSpec[CrtController::kCount] = {
    {0xFF, 0xFF, 0xFF},  // Horizontal Total
    {0xFF, 0xFF, 0xFF},  // Horizontal Display End
    {0xFF, 0xFF, 0x00},  // Start Horizontal Blanking
    {0xFF, 0xFF, 0x00},  // End Horizontal Blanking
    {0xFF, 0xFF, 0x00},  // Start Horizontal Retrace
    {0xFF, 0xFF, 0x00},  // End Horizontal Retrace
    {0xFF, 0xFF, 0xFF},  // Vertical Total
    {0xFF, 0xFF, 0xEF},  // Overflow (bit 4 is line compare bit 8)
    {0x7F, 0xFF, 0x00},  // Preset Row Scan
    {0xFF, 0xFF, 0x00},  // Maximum Scan Line
    {0x3F, 0xFF, 0x00},  // Cursor Start
    {0x7F, 0xFF, 0x00},  // Cursor End
    {0xFF, 0x00, 0x00},  // Start Address High
    {0xFF, 0x00, 0x00},  // Start Address Low
    {0xFF, 0xFF, 0x00},  // Cursor Location High
    {0xFF, 0xFF, 0x00},  // Cursor Location Low
    {0xFF, 0xFF, 0xFF},  // Vertical Retrace Start
    {0xFF, 0x00, 0x0F},  // Vertical Retrace End
    {0xFF, 0xFF, 0xFF},  // Vertical Display End
    {0xFF, 0xFF, 0x00},  // Offset
    {0x7F, 0xFF, 0x00},  // Underline Location
    {0xFF, 0xFF, 0x00},  // Start Vertical Blanking
    {0xFF, 0xFF, 0x00},  // End Vertical Blanking
    {0xEF, 0xFF, 0x00},  // Mode Control
    {0xFF, 0xFF, 0x00},  // Line Compare
};
}  // namespace

uint8_t CrtController::write_data(uint8_t v) {
  if (index >= kCount) return kNoEffect;
  if (protect() && index <= kOverflow) {
    // Protection leaves only the Overflow's line compare bit writable.
    if (index != kOverflow) return kNoEffect;
    v = (uint8_t)((reg[kOverflow] & ~kLineCompare8) | (v & kLineCompare8));
  }
  return store(reg[index], v, kSpec[index]);
}

}  // namespace vga
}  // namespace emu
