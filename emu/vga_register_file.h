// What the VGA's register blocks share: a write mask per register and the
// bits whose change the rest of the card must hear about.
#ifndef EMU_VGA_REGISTER_FILE_H
#define EMU_VGA_REGISTER_FILE_H

#include <stdint.h>

namespace emu {
namespace vga {

// What a register write changed, as far as the rest of the card cares.
enum Effect : uint8_t {
  kNoEffect = 0,
  kPicture = 1,  // what a frame shows: the frame cache must not reuse pixels
  kTiming = 2,   // the beam's timing: the beam is re-anchored
};

struct RegSpec {
  uint8_t mask;          // bits that exist; the others read back 0
  uint8_t picture_bits;  // bits that change what the screen shows
  uint8_t timing_bits;   // bits that change the beam's timing
};

// Stores `value` through the register's mask and says what the change
// affects.
inline uint8_t store(uint8_t& reg, uint8_t value, const RegSpec& kind) {
  uint8_t changed = (uint8_t)((reg ^ value) & kind.mask);
  reg = (uint8_t)(value & kind.mask);
  uint8_t effect = kNoEffect;
  if (changed & kind.picture_bits) effect |= kPicture;
  if (changed & kind.timing_bits) effect |= kTiming;
  return effect;
}

}  // namespace vga
}  // namespace emu

#endif
