// One displayed frame as the monitor receives it.
#ifndef EMU_FRAME_H
#define EMU_FRAME_H

#include <stdint.h>
#include <vector>

#include "emu/clock.h"

namespace emu {

struct Frame {
  uint64_t number = 0;  // frames since power-on, counting every vertical scan
  Time start = 0;       // virtual time at which its first line was scanned
  bool graphics = false;  // false in text modes: no pixels are given
  int width = 0;        // pixels of the mode's own resolution (320 x 200,
  int height = 0;       // 320 x 400, 640 x 480), one row per memory row
  uint16_t start_address = 0;  // the start address latched for this frame
  std::vector<uint8_t> rgb;    // width * height * 3 DAC values, 0..63 each
};

// When the scan-out makes a frame's pixels (Vga::set_pixels).
enum class Pixels { kAsScanned, kOnDemand, kNever };

}  // namespace emu

#endif
