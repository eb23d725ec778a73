/*
 * Lists the blocks lately written and finds, from the frame's row table, the next line that makes
 * a row reading one; a newly listed block voids the kept answer.
 */
#include "emu/vga_watched.h"

#include <string.h>

namespace emu {
namespace vga {

WatchedBlocks::WatchedBlocks() { memset(mark_, 0, sizeof mark_); }

bool WatchedBlocks::watch(uint32_t block) {
  if (mark_[block]) return false;
  if (count_ == kMax) {
    // The list names every set mark, so this clears the whole table.
    for (int i = 0; i < count_; i++) mark_[list_[i]] = 0;
    count_ = 0;
  }
  list_[count_++] = (uint16_t)block;
  mark_[block] = 1;
  known_ = false;
  return true;
}

uint16_t WatchedBlocks::first_line(const uint16_t (*lines)[2], uint64_t frame,
                                   uint32_t line) {
  uint16_t first = Scanout::kNoLine;
  for (int i = 0; i < count_ && first != Scanout::kAnyLine; i++) {
    const uint16_t* l = lines[list_[i]];
    if (l[0] == Scanout::kAnyLine) first = Scanout::kAnyLine;
    for (int k = 0; k < 2 && first != Scanout::kAnyLine; k++)
      if (l[k] >= line && l[k] < first) first = l[k];
  }
  known_ = true;
  frame_ = frame;
  from_ = line;
  first_ = first;
  return first;
}

}  // namespace vga
}  // namespace emu
