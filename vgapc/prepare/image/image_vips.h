// Inside the image module: what its files share over libvips.
#ifndef VGAPC_PREPARE_IMAGE_IMAGE_VIPS_H
#define VGAPC_PREPARE_IMAGE_IMAGE_VIPS_H

#include <vips/vips.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vgapc {
namespace image {

// Starts libvips once, with its messages caught (below); false with the
// reason when it cannot start.
bool started(std::string* error);

// Takes the reason from libvips into *error after `what`, drops `images`
// and returns false.
bool failed(std::string* error, const std::string& what,
            std::initializer_list<VipsImage*> images);

// Replaces *im by next, dropping the reference to *im.
void step(VipsImage** im, VipsImage* next);

// The warnings libvips and the decoders under it have given since the last
// call, taken away; none of them reaches standard error.
std::vector<std::string> take_warnings();

// The picture in `path`, its header read and its pixels not yet decoded;
// a JPEG decoded at 1/shrink of its size. Null with the reason in libvips'
// error buffer.
VipsImage* open_picture(const std::string& path, int shrink);

// Whether libvips reads `im` with its JPEG decoder.
bool is_jpeg(VipsImage* im);

// `im` (8-bit sRGB, three bands) resampled to w x h in linear light.
bool resample(VipsImage* im, int w, int h, VipsImage** out,
              std::string* error);

// `im` as sRGB: through its own colour profile, CMYK without one as device
// CMYK, anything else by libvips' conversion.
bool to_srgb(VipsImage* im, VipsImage** out);

// What is wrong with `path`, whose decoding gave `warnings`, in one line
// that follows its name ("ends early: the bottom 37 % is grey"); empty
// when none of the warnings says the picture is damaged. *nothing_read
// when the decoder filled in all of it.
std::string damage_words(const std::string& path,
                         const std::vector<std::string>& warnings,
                         bool* nothing_read);

}  // namespace image
}  // namespace vgapc

#endif
