#include "vgapc/perceived.h"

#include <stddef.h>

#include <utility>

namespace vgapc {

void PerceivedPicture::frame_shown(const emu::Frame& f) {
  if (!f.graphics) {
    graphics_run_ = 0;
    return;
  }
  std::swap(graphics_[0], graphics_[1]);
  graphics_[1] = f;  // reuses the older frame's buffer
  if (graphics_held_ < 2) graphics_held_++;
  graphics_run_++;
}

bool PerceivedPicture::have_pair() const {
  // Frames of two different modes are no pair to mix.
  return graphics_held_ == 2 && graphics_[0].width == graphics_[1].width &&
         graphics_[0].height == graphics_[1].height &&
         graphics_[0].rgb.size() == graphics_[1].rgb.size() &&
         graphics_[1].rgb.size() ==
             (size_t)graphics_[1].width * graphics_[1].height * 3;
}

Picture PerceivedPicture::mix() const {
  Picture p;
  p.width = graphics_[1].width;
  p.height = graphics_[1].height;
  p.rgb = blend_.mix_frames(graphics_[0], graphics_[1]);
  return p;
}

void PerceivedPicture::key_consumed(bool graphics_mode) {
  if (!graphics_mode || graphics_run_ < 2 || !have_pair()) return;
  taken_picture_ = mix();
  taken_ = true;
}

bool PerceivedPicture::picture(Picture* p) const {
  if (taken_) {
    *p = taken_picture_;
    return true;
  }
  if (!have_pair()) return false;
  *p = mix();
  return true;
}

}  // namespace vgapc
