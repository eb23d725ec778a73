// A picture in memory: what the image module decodes and resamples, what
// the perceived picture and the prepared files are made of.
#ifndef VGAPC_PICTURE_PICTURE_H
#define VGAPC_PICTURE_PICTURE_H

#include <stdint.h>

#include <vector>

namespace vgapc {

// 8-bit sRGB, three bytes a pixel, rows top down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A part of a picture or of a screen, in pixels.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The most pixels a picture may have to be decoded at all: a file of a few
// bytes can claim a size that would take all the memory there is.
constexpr uint64_t kDefaultMaxPixels = 100000000;

}  // namespace vgapc

#endif
