#include "emu/vga_seq.h"

#include "emu/vga_register_file.h"

namespace emu {
namespace vga {

namespace {
// Map Mask and Memory Mode steer CPU cycles only; the screen does not see
// them, so drawing through them leaves the frame cache alone.
constexpr RegSpec kSpec[Sequencer::kCount] = {
    {0x03, 0x00, 0x00},  // Reset
    {0x3D, 0x3D, 0x09},  // Clocking Mode: 8/9 dots and the halved clock time
    {0x0F, 0x00, 0x00},  // Map Mask
    {0x3F, 0x3F, 0x00},  // Character Map Select
    {0x0E, 0x00, 0x00},  // Memory Mode
};
}  // namespace

uint8_t Sequencer::write_data(uint8_t v) {
  if (index >= kCount) return kNoEffect;
  return store(reg[index], v, kSpec[index]);
}

}  // namespace vga
}  // namespace emu
