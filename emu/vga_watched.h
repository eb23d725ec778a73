// The blocks of plane offsets that plain writes go to lately, for the
// inline write path: such a write needs no lines run first up to the end of
// the first line ahead that makes a row reading one of them.
//
// The programs poll Input Status 1 through every scan line, and each line
// passed asks for that line again: the answer is kept, and worked out anew
// only when the list or the frame changes or the beam passes it.
#ifndef EMU_VGA_WATCHED_H
#define EMU_VGA_WATCHED_H

#include <stdint.h>

#include "emu/vga_scanout.h"

namespace emu {
namespace vga {

class WatchedBlocks {
 public:
  WatchedBlocks();

  // Non-zero for each block on the list.
  const uint8_t* marks() const { return mark_; }
  // Puts `block` on the list; false where it was on it already. A full
  // list starts afresh: the writes have moved on.
  bool watch(uint32_t block);

  // The first line from `line` on at whose end a frame's table of row lines
  // (Scanout::row_lines) makes a row reading a listed block: kAnyLine where
  // any line may, kNoLine where none does. `frame` counts the frames begun
  // (one frame asks of one table). The answer is kept.
  uint16_t first_line(const uint16_t (*lines)[2], uint64_t frame,
                      uint32_t line);
  // The answer kept, where it still holds for `frame` from `line` on: the
  // list is the same and the beam has not passed the line found.
  bool kept(uint64_t frame, uint32_t line, uint16_t* first) const {
    if (!known_ || frame != frame_ || line < from_ ||
        (first_ < Scanout::kAnyLine && line > first_))
      return false;
    *first = first_;
    return true;
  }

 private:
  static constexpr int kMax = 16;
  uint8_t mark_[Scanout::kBlocks];
  uint16_t list_[kMax];
  int count_ = 0;
  // The last answer: for `frame_` and the list as it was, from `from_` on.
  bool known_ = false;
  uint64_t frame_ = 0;
  uint32_t from_ = 0;
  uint16_t first_ = Scanout::kNoLine;
};

}  // namespace vga
}  // namespace emu

#endif
