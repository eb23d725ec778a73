// What a live front end (the window, the web page) shows of each frame:
// the perceived picture, this frame mixed with the graphics frame before
// it, and the raw frame; in text modes both are the text screen.
#ifndef VGAPC_LIVE_SHOWN_VIEWS_H
#define VGAPC_LIVE_SHOWN_VIEWS_H

#include "emu/frame.h"
#include "emu/vga.h"
#include "vgapc/picture/blend.h"
#include "vgapc/picture/font.h"
#include "vgapc/picture/perceived.h"

namespace vgapc {

class ShownViews {
 public:
  explicit ShownViews(BlendKind kind) : blend_(kind) {}

  // Both views of frame `f`, the one the VGA has just delivered: the text
  // screen from `vga` in text modes; in graphics modes its pixels and those
  // of the graphics frame before it, which the VGA makes when asked, so
  // that frames never drawn cost nothing.
  void draw(emu::Vga& vga, const Font& font, const emu::Frame& f);

  const Picture& perceived() const { return perceived_; }
  const Picture& raw() const { return raw_; }

 private:
  Blend blend_;
  Picture perceived_, raw_;
};

}  // namespace vgapc

#endif
