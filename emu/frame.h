// One displayed frame as the monitor receives it.
#ifndef EMU_FRAME_H
#define EMU_FRAME_H

#include <stdint.h>
#include <memory>
#include <utility>
#include <vector>

#include "emu/clock.h"

namespace emu {

// Bytes that a resize leaves as it finds them, for pixels that the scan-out
// writes before anyone reads them: the pages of a frame that nobody asks
// for are never touched.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    typedef UninitializedAllocator<U> other;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>&) {}
  template <typename U>
  void construct(U* p) {
    ::new ((void*)p) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new ((void*)p) U(std::forward<Args>(args)...);
  }
};
typedef std::vector<uint8_t, UninitializedAllocator<uint8_t>> PixelBytes;

struct Frame {
  uint64_t number = 0;  // frames since power-on, counting every vertical scan
  Time start = 0;       // virtual time at which its first line was scanned
  bool graphics = false;  // false in text modes: no pixels are given
  int width = 0;        // pixels of the mode's own resolution (320 x 200,
  int height = 0;       // 320 x 400, 640 x 480), one row per memory row
  uint16_t start_address = 0;  // the start address latched for this frame
  PixelBytes rgb;              // width * height * 3 DAC values, 0..63 each
};

// When the scan-out makes a frame's pixels (Vga::set_pixels).
enum class Pixels { kAsScanned, kOnDemand, kNever };

}  // namespace emu

#endif
