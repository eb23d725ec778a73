// Resampling for prepare on the page, as vgapc's image module does it with
// libvips: in linear light, each direction that shrinks through a Lanczos
// kernel of three lobes, each that grows by bicubic interpolation with
// pixel centres mapped onto pixel centres. The browser's canvas resamples
// in sRGB with filters of its own, which darkens fine detail and moves a
// prepared picture's colours away from native prepare's.
#ifndef WEB_RESAMPLE_H
#define WEB_RESAMPLE_H

#include "vgapc/picture/picture.h"

namespace web {

// `in` resized to `width` x `height` (both at least 1).
vgapc::Picture resample(const vgapc::Picture& in, int width, int height);

}  // namespace web

#endif
