// Whether a TGA file is in the form that a viewer shows as intended, and,
// when it is not, what the viewer will do with it, in plain words.
//
// The intended forms, those `vgapc prepare` writes:
//   HUEBLEND: uncompressed true colour (image type 2), 24 bits a pixel, no
//     image ID, no colour map, top row first (descriptor 20h), 320 or 640
//     pixels wide (a row is read as 320 or 640 pixels), 1 to 400 rows, every
//     pixel in the file.
//   RLEVIEW: run-length true colour (image type 10), 16, 24 or 32 bits a
//     pixel, no image ID, no colour map, bottom row first with no attribute
//     bits (descriptor 0), at least 319 x 199 pixels and below 32768 in each
//     direction (fewer leave black gaps between the drawn columns or rows),
//     packets that hold every pixel.
#ifndef VGAPC_PREPARE_TGA_FORM_H
#define VGAPC_PREPARE_TGA_FORM_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "vgapc/picture/picture.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

struct TgaForm {
  bool intended = false;
  // When not intended: one clause without a final stop, such as "it is
  // stored bottom row first, so HUEBLEND shows it upside down".
  std::string problem;
};

// The form of a whole file held in memory.
TgaForm check_tga_form(Viewer v, const uint8_t* data, size_t size);

// The same from the file's first bytes (kTgaFormHead of them, or all a
// shorter file has) and its size alone: every rule but RLEVIEW's walk of
// the packets, so that it costs one short read. The check before a run.
constexpr size_t kTgaFormHead = 32;
TgaForm check_tga_header(Viewer v, const uint8_t* head, size_t head_len,
                         uint64_t file_size);

// The same for the file at `path`; false with a one-line reason in *error
// when it is not a regular file that can be read.
bool check_tga_file(Viewer v, const std::string& path, TgaForm* form,
                    std::string* error);

// Whether `vgapc prepare` can read a picture from a file: for a TGA file,
// when its header makes sense (a known image type with a pixel size of that
// type, a colour map where the type needs one), its size is within what
// prepare reads, and every pixel is in the file (a run-length packet may
// run past the last one); a file of another picture format is left to that
// format's decoder. Fed the file's bytes from the start, in order, it asks
// for no more once it knows.
class TgaPictureCheck {
 public:
  explicit TgaPictureCheck(uint64_t file_size) : size_(file_size) {}
  // The next `n` bytes; false when the answer is known.
  bool feed(const uint8_t* data, size_t n);
  // The answer once the file is fed (or feed said it knows); when it holds
  // no picture, `why` is one clause such as "its pixels end after 4 of 12".
  bool holds_picture(std::string* why) const;

  // Sides and pixels that prepare's image library reads at most.
  static constexpr unsigned kMaxSide = 16384;
  static constexpr uint64_t kMaxPixels = kDefaultMaxPixels;

 private:
  void judge_header();

  uint64_t size_, pos_ = 0;
  uint8_t head_[18] = {};
  bool known_ = false, holds_ = false;
  std::string why_;
  // The run-length walk.
  bool walking_ = false;
  unsigned bytes_per_pixel_ = 0;
  uint64_t data_start_ = 0, needed_ = 0, pixels_ = 0, packet_base_ = 0;
  uint64_t body_left_ = 0, body_done_ = 0, packet_count_ = 0;
  bool run_ = false;
};

// Whether the file's first bytes are a TGA header that labels its rows
// bottom first (descriptor bit 5 clear). ImageMagick 6 writes its rows top
// first under that label, and the bytes cannot tell its files apart.
bool tga_bottom_first_label(const uint8_t* head, size_t head_len);

// The same for a whole file in memory.
bool tga_holds_picture(const uint8_t* data, size_t size, std::string* why);

// The pixels of a 24-bit file in its viewer's intended form, as the viewer
// reads them (from byte 18; HUEBLEND top row first, RLEVIEW packets bottom
// row first), into a picture with rows top down. False if the file is not
// in that form or not 24 bits a pixel.
bool read_tga_pixels(Viewer v, const uint8_t* data, size_t size,
                     Picture* out);

}  // namespace vgapc

#endif
