// Follows the frames shown and keeps the perceived picture for --png.
//
// The picture is the mix of the last two graphics frames. It is taken when
// the program reads a key while the screen shows a graphics mode (the last
// two frames shown are graphics frames), since that is what the user looked
// at when pressing it; the last such moment wins. A run in which that never
// happens gets the mix of the last two graphics frames seen.
#ifndef VGAPC_PICTURE_PERCEIVED_H
#define VGAPC_PICTURE_PERCEIVED_H

#include <stdint.h>
#include <functional>
#include <utility>
#include <vector>

#include "emu/frame.h"
#include "vgapc/picture/blend.h"
#include "vgapc/picture/picture.h"

namespace vgapc {

class PerceivedPicture {
 public:
  // Gives the last graphics frame shown (back 0) or the one before it (back
  // 1), valid until the next graphics frame is shown, or nullptr.
  typedef std::function<const emu::Frame*(int back)> RecentFrames;

  // With `recent`, the pixels are read from there when a picture is taken;
  // without, every graphics frame shown is copied.
  explicit PerceivedPicture(BlendKind kind, RecentFrames recent = nullptr)
      : blend_(kind), recent_(std::move(recent)) {}

  void frame_shown(const emu::Frame& f);
  // The program took a key out of the BIOS buffer; `graphics_mode` tells
  // whether the VGA is in a graphics mode now.
  void key_consumed(bool graphics_mode);

  // The picture to write; false if no two graphics frames were ever shown.
  bool picture(Picture* p) const;
  // The same, with a taken picture moved out rather than copied: for the
  // last caller.
  bool take_picture(Picture* p);
  // A picture has been taken at a key: picture() no longer depends on the
  // frames shown at the end.
  bool taken() const { return taken_; }

  // Keep the two frames behind a taken picture too, for frames().
  void keep_frames() { keep_frames_ = true; }
  // The two frames that picture() mixes, older first, as 8-bit RGB.
  bool frames(Picture* older, Picture* newer) const;

 private:
  // The last two graphics frames, if they make a pair to mix.
  bool pair(const emu::Frame** older, const emu::Frame** newer) const;
  Picture mix(const emu::Frame& older, const emu::Frame& newer) const;
  static Picture rgb8(const emu::Frame& f);

  Blend blend_;
  RecentFrames recent_;
  emu::Frame graphics_[2];  // without recent_: the last two, older first
  int graphics_held_ = 0;
  int graphics_run_ = 0;    // graphics frames at the end of the stream
  bool taken_ = false;
  Picture taken_picture_;
  bool keep_frames_ = false;
  Picture taken_frames_[2];
};

}  // namespace vgapc

#endif
