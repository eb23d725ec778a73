// Pictures as a person brings them: any format the image library reads
// (JPEG, PNG, GIF, TIFF, WebP, BMP, TGA, ...), decoded and resampled by
// libvips in the module vgapc-image.so, loaded on first use.
#ifndef VGAPC_PREPARE_IMAGE_IMAGE_H
#define VGAPC_PREPARE_IMAGE_IMAGE_H

#include <stdint.h>

#include <functional>
#include <string>

#include "vgapc/picture/picture.h"

namespace vgapc {

// The size a picture is to be brought to, chosen from its own size
// (orientation applied) before any of its pixels is decoded: the part of
// it that is kept, and the size that part is resampled to.
using ChooseSize = std::function<void(int width, int height, Rect* part,
                                      int* out_width, int* out_height)>;

struct LoadOptions {
  uint8_t background[3] = {0, 0, 0};  // under transparent parts (sRGB)
  uint64_t max_pixels = kDefaultMaxPixels;  // 0: no limit
  ChooseSize choose;  // unset: all of the picture at its own size
};

// What a load found besides the pixels.
struct Loaded {
  int width = 0;  // the picture's own size, orientation applied
  int height = 0;
  // Set when the file is damaged or ends early but some of it could be
  // read: one line in our words, after the file's name, such as "ends
  // early: the bottom 37 % is grey".
  std::string damage;
};

struct ImageModule {
  unsigned size;
  // Decodes a file: its orientation tag applied, converted to sRGB with 8
  // bits a channel (through its own colour profile where it has one), any
  // alpha flattened onto the background, the part that `choose` keeps
  // resampled as `resize` does. A picture of more than max_pixels is
  // refused from its header. Never more than one decoded copy of the
  // picture is held: a JPEG is decoded at the smallest of 1/2, 1/4 or 1/8
  // of its size that leaves the resampling at least a factor of 2.
  bool (*load)(const std::string& path, const LoadOptions& options,
               Picture* out, Loaded* loaded, std::string* error);
  // Resamples to exactly w x h in linear light: a Lanczos filter where it
  // reduces, bicubic interpolation where it enlarges. Each direction is
  // scaled on its own, so proportions are the caller's.
  bool (*resize)(const Picture& in, int w, int h, Picture* out,
                 std::string* error);
};

// The image module, or null with a one-line reason.
const ImageModule* image_module(std::string* error);

// --max-pixels N: a count of pixels, 0 for no limit.
bool parse_max_pixels(const std::string& s, uint64_t* n);

}  // namespace vgapc

#endif
