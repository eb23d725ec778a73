#include "vgapc/live/shown_views.h"

#include <utility>

#include "vgapc/picture/text_screen.h"

namespace vgapc {

void ShownViews::draw(emu::Vga& vga, const Font& font, const emu::Frame& f) {
  if (!f.graphics) {
    TextPicture t;
    draw_text_screen(vga, font, blink_phase(f.number), &t);
    raw_.width = perceived_.width = t.width;
    raw_.height = perceived_.height = t.height;
    raw_.rgb = t.rgb;
    perceived_.rgb = std::move(t.rgb);
    return;
  }
  const emu::Frame* now = vga.recent_graphics_frame(0);
  const emu::Frame* before = vga.recent_graphics_frame(1);
  if (!now) {  // no pixels are made
    raw_ = perceived_ = Picture();
    return;
  }
  raw_.width = perceived_.width = now->width;
  raw_.height = perceived_.height = now->height;
  raw_.rgb = frame_rgb8(*now);
  // Mixed with the frame before it, when both have the same size.
  if (before && before->width == now->width && before->height == now->height &&
      before->rgb.size() == now->rgb.size())
    perceived_.rgb = blend_.mix_frames(*before, *now);
  else
    perceived_.rgb = raw_.rgb;
}

}  // namespace vgapc
