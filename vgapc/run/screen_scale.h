// A picture of the screen as the monitor shows it: a VGA monitor draws
// every mode on the same 4:3 tube, so 320 x 200 and 320 x 400 pixels are
// tall or wide blocks there, not squares.
#ifndef VGAPC_RUN_SCREEN_SCALE_H
#define VGAPC_RUN_SCREEN_SCALE_H

#include "vgapc/command_line/options.h"
#include "vgapc/picture/picture.h"

namespace vgapc {

// The size a screen of w x h pixels takes at 4:3: 640 x 480 for the modes
// up to 640 columns, and as wide as the mode beyond (720 x 540 for text).
void four_to_three_size(int w, int h, int* out_w, int* out_h);

// `p` with each pixel repeated into its block of the 4:3 size, or `p`
// itself for PngScale::kNone.
Picture scale_screen(const Picture& p, PngScale scale);

}  // namespace vgapc

#endif
