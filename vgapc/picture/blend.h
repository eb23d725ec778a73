// The perceived picture: what the eye makes of two frames shown in turn.
#ifndef VGAPC_PICTURE_BLEND_H
#define VGAPC_PICTURE_BLEND_H

#include <stddef.h>
#include <stdint.h>
#include <vector>

#include "emu/frame.h"

namespace vgapc {

enum class BlendKind {
  kLinear,  // mean light: sRGB decoded, averaged, encoded again
  kMean,    // plain mean of the 8-bit values, rounded half up
};

// A 6-bit DAC value as the 8-bit value a PNG holds: round(v * 255 / 63).
inline uint8_t dac_to_8bit(uint8_t v) {
  // 63 is odd, so v * 255 / 63 never ends in exactly one half.
  return (uint8_t)((v * 255u + 31u) / 63u);
}

// A frame's pixels as 8-bit RGB.
std::vector<uint8_t> frame_rgb8(const emu::Frame& f);
// The same for n DAC values where they are.
void dac_to_8bit_in_place(uint8_t* p, size_t n);

class Blend {
 public:
  explicit Blend(BlendKind kind);

  // The mix of two 6-bit DAC values, as an 8-bit value.
  uint8_t mix(uint8_t a, uint8_t b) const { return table_[a & 63][b & 63]; }

  // The mix of two frames of the same size, as 8-bit RGB.
  std::vector<uint8_t> mix_frames(const emu::Frame& a,
                                  const emu::Frame& b) const;

 private:
  // Every pair of DAC values worked out once, so a picture costs lookups.
  uint8_t table_[64][64];
};

}  // namespace vgapc

#endif
