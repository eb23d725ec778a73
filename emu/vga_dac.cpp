/*
 * Moves colours through the data port a byte at a time; reads and writes share one cycle counter.
 */
#include "emu/vga_dac.h"

#include <string.h>

namespace emu {
namespace vga {

bool Dac::write_data(uint8_t v) {
  pending[cycle] = v & 0x3F;
  if (++cycle < 3) return false;
  cycle = 0;
  // The 8-bit index wraps from 255 to 0.
  uint8_t i = write_index++;
  uint8_t* c = color[i];
  bool changed = memcmp(c, pending, 3) != 0;
  memcpy(c, pending, 3);
  packed[i] = (uint32_t)c[0] | (uint32_t)c[1] << 8 | (uint32_t)c[2] << 16;
  return changed;
}

uint8_t Dac::read_data() {
  uint8_t v = color[read_index][cycle];
  if (++cycle == 3) {
    cycle = 0;
    read_index++;
  }
  return v;
}

}  // namespace vga
}  // namespace emu
