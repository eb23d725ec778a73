/*
 * Keeps the last two graphics frames within reach and mixes them into one picture, frozen when a
 * key is consumed. frame_shown() counts the frames, and copies them when recent_ is not set;
 * key_consumed() freezes a mix; picture() and take_picture() give the frozen mix, or else mix the
 * live pair that pair() accepts.
 */
#include "vgapc/picture/perceived.h"

#include <stddef.h>

#include <utility>

namespace vgapc {

void PerceivedPicture::frame_shown(const emu::Frame& f) {
  if (!f.graphics) {
    // Only the run ends here: graphics_held_ stays, so picture() can still mix the last graphics
    // frames after a return to text.
    graphics_run_ = 0;
    return;
  }
  if (!recent_) {
    std::swap(graphics_[0], graphics_[1]);
    graphics_[1] = f;  // reuses the older frame's buffer
  }
  if (graphics_held_ < 2) graphics_held_++;
  graphics_run_++;
}

bool PerceivedPicture::pair(const emu::Frame** older,
                            const emu::Frame** newer) const {
  if (graphics_held_ < 2) return false;
  const emu::Frame* a = recent_ ? recent_(1) : &graphics_[0];
  const emu::Frame* b = recent_ ? recent_(0) : &graphics_[1];
  // Frames of two different modes are no pair to mix.
  if (!a || !b || a->width != b->width || a->height != b->height ||
      a->rgb.size() != b->rgb.size() ||
      b->rgb.size() != (size_t)b->width * b->height * 3)
    return false;
  *older = a;
  *newer = b;
  return true;
}

Picture PerceivedPicture::mix(const emu::Frame& older,
                              const emu::Frame& newer) const {
  Picture p;
  p.width = newer.width;
  p.height = newer.height;
  p.rgb = blend_.mix_frames(older, newer);
  return p;
}

Picture PerceivedPicture::rgb8(const emu::Frame& f) {
  Picture p;
  p.width = f.width;
  p.height = f.height;
  p.rgb = frame_rgb8(f);
  return p;
}

void PerceivedPicture::key_consumed(bool graphics_mode) {
  const emu::Frame *a, *b;
  // A graphics, text, graphics sequence leaves the run at 1 and takes nothing; an earlier taken
  // picture then stays.
  if (!graphics_mode || graphics_run_ < 2 || !pair(&a, &b)) return;
  taken_picture_ = mix(*a, *b);
  taken_ = true;
  if (keep_frames_) {
    taken_frames_[0] = rgb8(*a);
    taken_frames_[1] = rgb8(*b);
  }
}

bool PerceivedPicture::picture(Picture* p) const {
  if (taken_) {
    *p = taken_picture_;
    return true;
  }
  const emu::Frame *a, *b;
  if (!pair(&a, &b)) return false;
  *p = mix(*a, *b);
  return true;
}

bool PerceivedPicture::take_picture(Picture* p) {
  if (!taken_) return picture(p);
  *p = std::move(taken_picture_);
  taken_ = false;
  taken_picture_ = Picture();
  return true;
}

bool PerceivedPicture::frames(Picture* older, Picture* newer) const {
  if (taken_ && keep_frames_) {
    *older = taken_frames_[0];
    *newer = taken_frames_[1];
    return true;
  }
  const emu::Frame *a, *b;
  // Without keep_frames() a taken picture has no frames to give, since the live pair may be newer
  // than the one it was mixed from.
  if (taken_ || !pair(&a, &b)) return false;
  *older = rgb8(*a);
  *newer = rgb8(*b);
  return true;
}

}  // namespace vgapc
