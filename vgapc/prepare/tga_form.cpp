/*
 * Judges TGA bytes in two ways: whether a given viewer shows them as intended, with the reason in
 * words when it does not, and whether they hold a complete picture that can be decoded. The first
 * passes a shared gate that turns away other formats and bad headers, then a list of tests per
 * viewer where the first failure picks the message. The second works chunk by chunk and keeps its
 * place between calls, so bytes must come in file order from the start. Reading out pixels relies
 * on the first judgement having accepted the file.
 */
#include "vgapc/prepare/tga_form.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace vgapc {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTopFirst = 0x20;   // descriptor bit 5
constexpr uint8_t kRightFirst = 0x10; // descriptor bit 4
// The low four bits are a number, not flags: a descriptor of 0x28 says top row first with 8
// attribute bits a pixel.
constexpr uint8_t kAttributeBits = 0x0F;

// The header fields that the tests share. Bytes 3 to 11 are left out; judge_header() takes the
// colour map's length and entry size from the raw bytes itself.
struct Header {
  uint8_t id_length, color_map_type, image_type;
  unsigned width, height;
  uint8_t depth, descriptor;
};

// Needs 18 readable bytes, so callers test the length first. Sizes are little-endian: bytes 0x40
// 0x01 give 0x0140, which is 320.
Header parse_header(const uint8_t* d) {
  Header h;
  h.id_length = d[0];
  h.color_map_type = d[1];
  h.image_type = d[2];
  h.width = d[12] | d[13] << 8;
  h.height = d[14] | d[15] << 8;
  h.depth = d[16];
  h.descriptor = d[17];
  return h;
}

// Formats a picture file named .tga is most often in.
const char* other_format(const uint8_t* d, size_t n) {
  auto starts = [&](const char* sig, size_t len) {
    // The length test comes first, so a short or empty buffer is not read past its end. The length
    // is passed in because the TIFF signatures contain a zero byte.
    return n >= len && memcmp(d, sig, len) == 0;
  };
  // No acceptable TGA header can match one of these signatures: each has a second byte above 1,
  // where a TGA file has its colour map type of 0 or 1.
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "a PNG";
  if (starts("\xff\xd8\xff", 3)) return "a JPEG";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "a GIF";
  if (starts("BM", 2)) return "a BMP";
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return "a TIFF";
  if (n >= 12 && starts("RIFF", 4) && memcmp(d + 8, "WEBP", 4) == 0)
    return "a WebP";
  return nullptr;
}

// Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, that is, the same number plus 8.
bool known_type(uint8_t t) {
  return t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11;
}
bool colour_mapped(uint8_t t) { return t == 1 || t == 9; }
bool greyscale(uint8_t t) { return t == 3 || t == 11; }

std::string bits(unsigned depth) { return std::to_string(depth) + " bits"; }

// What lies before the pixels, for a header with an image ID or a map.
std::string before_pixels(const Header& h) {
  return std::string("it has ") +
         (h.id_length ? "an image ID" : "a colour map") + " before its pixels";
}

// The side that is 0, for a header 0 pixels wide or high.
std::string empty_side(const Header& h) {
  return std::string("it is 0 pixels ") + (h.width == 0 ? "wide" : "high");
}

// Leaves `intended` at its default of false, so a returned problem always means a refused form.
TgaForm wrong(const std::string& problem) {
  TgaForm f;
  f.problem = problem;
  return f;
}

// The run-length packets from byte 18 as RLEVIEW reads them: a raw packet's
// body is read whole even where it runs past the last pixel. Each pixel
// value goes to `pixel` (may be null) in file order. False if the file ends
// first.
template <class PixelFn>
bool walk_packets(const uint8_t* data, size_t size, unsigned bytes_per_pixel,
                  uint64_t pixels, PixelFn pixel) {
  // Keeps pos <= size throughout, so the subtraction below cannot wrap. The start is fixed at byte
  // 18, so a file with an image ID or a colour map must be turned away before the walk.
  size_t pos = kHeaderBytes;
  while (pixels > 0) {
    if (pos >= size) return false;
    uint8_t packet = data[pos++];
    // The low seven bits hold the count less one, and the high bit marks a run. With 3 bytes a
    // pixel, 0x83 is 4 equal pixels in a 3-byte body, and 0x03 is 4 separate pixels in 12 bytes.
    unsigned count = (packet & 0x7F) + 1u;
    bool run = packet & 0x80;
    size_t body = (size_t)(run ? 1 : count) * bytes_per_pixel;
    if (size - pos < body) return false;
    // Stops at the last pixel even inside a packet, while the whole body must still be present.
    // For a run the same 3 bytes, say, are handed over once for each repeat.
    for (unsigned i = 0; i < count && pixels > 0; i++, pixels--)
      pixel(data + pos + (run ? 0 : (size_t)i * bytes_per_pixel));
    pos += body;
  }
  return true;
}

// The order of the tests decides which fault is named when a file has several: an 8-bit grey file
// is called greyscale, not 8 bits deep. `size` must be at least 18, which check() has made sure
// of.
TgaForm hueblend_form(const Header& h, uint64_t size) {
  const std::string so = ", so HUEBLEND ";
  if (colour_mapped(h.image_type))
    return wrong("it is colour-mapped" + so +
                 "shows its colour map and indices as scrambled colours");
  if (greyscale(h.image_type))
    return wrong("it is greyscale" + so +
                 "reads its bytes as 24-bit colour and shows them scrambled");
  // The gate lets through six types and four are gone by now, so the one that fails here is 10,
  // run-length true colour.
  if (h.image_type != 2)
    return wrong("it is run-length encoded" + so +
                 "shows its packets as scrambled colours");
  if (h.depth == 32)
    return wrong("it has an alpha channel (32 bits a pixel)" + so +
                 "shows it scrambled");
  if (h.depth != 24)
    return wrong("it has " + bits(h.depth) + " a pixel" + so +
                 "reads 24 and shows it scrambled");
  if (h.id_length || h.color_map_type)
    return wrong(before_pixels(h) + so +
                 "does not skip it and shows the picture shifted sideways");
  if (h.width == 0 || h.height == 0)
    return wrong(empty_side(h) + so + "cannot show it");
  std::string wide = "it is " + std::to_string(h.width) + " pixels wide";
  if (h.width < 320)
    return wrong(wide + so + "reads 320 pixels a row and runs its rows "
                             "into each other");
  if (h.width > 320 && h.width < 640)
    return wrong(wide + so + "reads 640 pixels a row and runs its rows "
                             "into each other");
  // Past this test the width is exactly 320 or 640.
  if (h.width > 640)
    return wrong(wide + so + "shows only its left 640 columns");
  if (h.height > 400)
    return wrong("it is " + std::to_string(h.height) + " rows high" + so +
                 "shows only its top 400");
  // A 320 x 200 picture needs 320 * 200 * 3 = 192000 bytes after the header, so a file of 192018
  // bytes just passes. Extra bytes after the pixels are accepted.
  if (size - kHeaderBytes < (uint64_t)h.width * h.height * 3)
    return wrong("it ends before its last pixel" + so +
                 "fills the rest with repeated bytes");
  // Last, since the bytes cannot prove it: ImageMagick 6 writes its rows
  // top first under a bottom-first label, and HUEBLEND shows those right.
  if (h.descriptor & kRightFirst)
    return wrong("it is stored right to left" + so + "shows it mirrored");
  // Attribute bits and the two highest descriptor bits are not tested for this viewer, unlike in
  // rleview_form().
  if (!(h.descriptor & kTopFirst))
    return wrong("it is labelled bottom row first" + so +
                 "shows it upside down (unless it was written by "
                 "ImageMagick 6, which stores the top row first all the same)");
  TgaForm ok;
  ok.intended = true;
  return ok;
}

// With `packets`, `data` holds the whole file and the packets are walked.
TgaForm rleview_form(const Header& h, const uint8_t* data, size_t size,
                     bool packets) {
  const std::string so = ", so RLEVIEW ";
  const std::string not_tga = "refuses it with \"Not a TGA File.\"";
  const std::string cannot = "refuses it with \"Cannot view this picture.\"";
  // Three tests of one byte, from the most telling reason to the least: 0x28 is reported as top
  // row first, 0x08 as 8 attribute bits, and 0x10 by the last test. After them the descriptor is
  // 0.
  if (h.descriptor & kTopFirst)
    return wrong("it is stored top row first" + so + not_tga);
  if (h.descriptor & kAttributeBits)
    return wrong("it declares " +
                 std::to_string(h.descriptor & kAttributeBits) +
                 " attribute (alpha) bits a pixel" + so + not_tga);
  if (h.descriptor)
    return wrong("its image descriptor is not 0" + so + not_tga);
  // Worked out before the type tests because their wording depends on it: an 8-bit grey file is
  // refused, but a 16-bit one is decoded as colours.
  bool depth_shown = h.depth == 16 || h.depth == 24 || h.depth == 32;
  if (colour_mapped(h.image_type))
    return wrong("it is colour-mapped" + so +
                 (depth_shown ? "decodes its indices as colours" : cannot));
  if (greyscale(h.image_type))
    return wrong("it is greyscale" + so +
                 (depth_shown ? "decodes it as colours" : cannot));
  if (!depth_shown)
    return wrong("it has " + bits(h.depth) + " a pixel" + so + cannot);
  if (h.image_type != 10)
    return wrong("it is not run-length encoded" + so + cannot);
  if (h.id_length || h.color_map_type)
    return wrong(before_pixels(h) + so +
                 "does not skip it and decodes it as packets");
  if (h.width == 0 || h.height == 0)
    return wrong(empty_side(h) + so +
                 "stops with run-time error 200 (division by zero)");
  // From 32768 up, a 16-bit value has its sign bit set: 40000 read as signed is 40000 - 65536 =
  // -25536.
  if (h.width >= 32768)
    return wrong("it is " + std::to_string(h.width) + " pixels wide" + so +
                 "takes the width as negative and draws one column");
  if (h.height >= 32768)
    return wrong("it is " + std::to_string(h.height) + " rows high" + so +
                 "takes the height as negative and draws only its top row");
  // The type, depth and start of the pixels must be settled before this walk, which assumes
  // packets of whole-byte pixels at byte 18. It also comes before the small-size tests, so a
  // cut-off small picture is reported as cut off.
  if (packets &&
      !walk_packets(data, size, h.depth / 8, (uint64_t)h.width * h.height,
                    [](const uint8_t*) {}))
    return wrong("it ends before its last pixel" + so +
                 "stops with run-time error 100");
  if (h.width < 319)
    return wrong("it is " + std::to_string(h.width) + " pixels wide" + so +
                 "spreads them over 319 columns with black ones between");
  if (h.height < 199)
    return wrong("it is " + std::to_string(h.height) + " rows high" + so +
                 "spreads them over 199 rows with black ones between");
  TgaForm ok;
  ok.intended = true;
  return ok;
}

// `data` holds the first `avail` bytes of a file of `size` bytes.
TgaForm check(Viewer v, const uint8_t* data, size_t avail, uint64_t size,
              bool packets) {
  // Goes before the length test, so that even a few bytes of a PNG are named as such rather than
  // called too short.
  if (const char* format = other_format(data, avail))
    return wrong(std::string("it is ") + format +
                 " picture, not a TGA file, so " + viewer_name(v) +
                 " shows it scrambled or refuses it");
  // Both lengths matter: `avail` covers the read of the header, and `size` the subtraction of the
  // header's length in hueblend_form().
  if (size < kHeaderBytes || avail < kHeaderBytes)
    return wrong(std::string("it is too short to be a TGA picture, so ") +
                 viewer_name(v) + " shows nothing");
  Header h = parse_header(data);
  if (h.color_map_type > 1 || !known_type(h.image_type))
    return wrong(std::string("it is not a TGA picture, so ") +
                 viewer_name(v) + " shows it scrambled or refuses it");
  return v == Viewer::kHueblend ? hueblend_form(h, size)
                                : rleview_form(h, data, avail, packets);
}

}  // namespace

TgaForm check_tga_form(Viewer v, const uint8_t* data, size_t size) {
  return check(v, data, size, size, true);
}

TgaForm check_tga_header(Viewer v, const uint8_t* head, size_t head_len,
                         uint64_t file_size) {
  // The packets are not walked since `head` need not hold them, so a RLEVIEW file cut off in its
  // packets can pass here and fail in check_tga_form().
  return check(v, head, head_len, file_size, false);
}

bool check_tga_file(Viewer v, const std::string& path, TgaForm* form,
                    std::string* error) {
  struct stat st;
  // stat() follows symbolic links, so a link to a regular file is accepted, while a directory or a
  // pipe is refused before it is opened.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": not a file that can be read";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = path + ": cannot be read";
    return false;
  }
  *form = check_tga_form(v, data.data(), data.size());
  return true;
}

// Called once by feed(), when the 18th byte has arrived. The answer is taken as known from the
// start, so each early return is final, with `holds_` still false unless set; the run-length case
// at the end takes that back.
void TgaPictureCheck::judge_header() {
  known_ = true;
  if (other_format(head_, kHeaderBytes)) {
    holds_ = true;  // its own decoder judges it
    return;
  }
  Header h = parse_header(head_);
  if (h.color_map_type > 1 || !known_type(h.image_type)) {
    why_ = "its header is not a TGA header";
    return;
  }
  bool depth_ok;
  const char* kind;
  if (colour_mapped(h.image_type)) {
    if (!h.color_map_type) {
      why_ = "it is colour-mapped and has no colour map";
      return;
    }
    depth_ok = h.depth == 8 || h.depth == 16;
    kind = "colour-mapped";
  } else if (greyscale(h.image_type)) {
    depth_ok = h.depth == 8 || h.depth == 16;
    kind = "greyscale";
  } else {
    // 8 bits are read as grey, as the image library does.
    depth_ok = h.depth == 8 || h.depth == 15 || h.depth == 16 ||
               h.depth == 24 || h.depth == 32;
    kind = "true-colour";
  }
  if (!depth_ok) {
    why_ = "no " + std::string(kind) + " TGA picture has " + bits(h.depth) +
           " a pixel";
    return;
  }
  if (h.width == 0 || h.height == 0) {
    why_ = empty_side(h);
    return;
  }
  std::string size =
      std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
  // Each side is limited before the product is: 16384 x 16384 passes this test but may still have
  // too many pixels for the next one.
  if (h.width > kMaxSide || h.height > kMaxSide) {
    why_ = "it is " + size + ", and vgapc prepare reads at most " +
           std::to_string(kMaxSide) + " a side";
    return;
  }
  needed_ = (uint64_t)h.width * h.height;
  if (needed_ > kMaxPixels) {
    why_ = "it is " + size + ", and vgapc prepare reads at most " +
           std::to_string(kMaxPixels / 1000000) + " megapixels";
    return;
  }
  // Bytes 5 and 6 count the map's entries and byte 7 gives the bits of each, rounded up to whole
  // bytes: 256 entries of 24 bits take 768 bytes, and 15-bit ones take 2 bytes each. A true-colour
  // file may carry a map too, and it is skipped likewise.
  unsigned map_entries = head_[5] | head_[6] << 8;
  uint64_t map_bytes =
      h.color_map_type ? (uint64_t)map_entries * ((head_[7] + 7u) / 8) : 0;
  data_start_ = kHeaderBytes + h.id_length + map_bytes;
  bytes_per_pixel_ = (h.depth + 7u) / 8;
  // Also keeps the subtraction below from wrapping.
  if (data_start_ >= size_) {
    why_ = "it ends before its pixels begin";
    return;
  }
  // Uncompressed pixels can be judged by file size alone: a 4 x 3 picture of 24 bits in a 30-byte
  // file has (30 - 18) / 3 = 4 of its 12 pixels.
  if (h.image_type < 8) {
    uint64_t have = (size_ - data_start_) / bytes_per_pixel_;
    holds_ = have >= needed_;
    if (!holds_)
      why_ = "its pixels end after " + std::to_string(have) + " of " +
             std::to_string(needed_);
    return;
  }
  // Run-length data has no size that the header could foretell, so the answer is open again and
  // feed() goes on to the packets.
  known_ = false;
  walking_ = true;
}

// A state machine driven by `pos_` and `body_left_`: header, then skipped bytes, then packet
// headers and bodies in turn. A chunk may end anywhere, even inside a pixel, and the next call
// resumes there.
bool TgaPictureCheck::feed(const uint8_t* data, size_t n) {
  size_t i = 0;
  while (i < n && !known_) {
    if (pos_ < kHeaderBytes) {
      head_[pos_++] = data[i++];
      if (pos_ == kHeaderBytes) judge_header();
      continue;
    }
    if (pos_ < data_start_) {  // the image ID and the colour map
      uint64_t skip = std::min<uint64_t>(data_start_ - pos_, n - i);
      i += skip;
      pos_ += skip;
      continue;
    }
    if (body_left_ == 0) {  // a packet's header
      uint8_t packet = data[i++];
      pos_++;
      packet_count_ = (packet & 0x7F) + 1u;
      run_ = packet & 0x80;
      body_left_ = (run_ ? 1 : packet_count_) * bytes_per_pixel_;
      body_done_ = 0;
      // The count before this packet is kept so that `pixels_` can be worked out afresh after each
      // chunk instead of added to, which would count a split body twice.
      packet_base_ = pixels_;
      continue;
    }
    uint64_t take = std::min<uint64_t>(body_left_, n - i);
    i += take;
    pos_ += take;
    body_left_ -= take;
    body_done_ += take;
    // A run counts for nothing until its one pixel is complete, then for all its repeats. A raw
    // packet counts its whole pixels: 7 of 12 bytes at 3 a pixel make 2.
    pixels_ = packet_base_ + (run_ ? (body_left_ ? 0 : packet_count_)
                                   : body_done_ / bytes_per_pixel_);
    // Unlike walk_packets(), this does not ask for the rest of a raw packet's body beyond the last
    // pixel.
    if (pixels_ >= needed_) known_ = holds_ = true;
  }
  return !known_ && pos_ < size_;
}

// If feed() has not settled the answer, the bytes ran out: either inside the header, or inside the
// packets.
bool TgaPictureCheck::holds_picture(std::string* why) const {
  if (known_) {
    *why = why_;
    return holds_;
  }
  if (pos_ < kHeaderBytes) {
    // Fewer than 18 bytes never reach judge_header(), so other formats are recognised here from
    // what did arrive. `why` is left untouched then.
    if (other_format(head_, pos_)) return true;
    *why = pos_ == 0 ? "it is empty" : "it is too short for a TGA header";
    return false;
  }
  *why = "its packets end after " + std::to_string(pixels_) + " of " +
         std::to_string(needed_) + " pixels";
  return false;
}

bool tga_bottom_first_label(const uint8_t* head, size_t head_len) {
  if (head_len < kHeaderBytes || other_format(head, head_len)) return false;
  Header h = parse_header(head);
  return h.color_map_type <= 1 && known_type(h.image_type) &&
         !(h.descriptor & kTopFirst);
}

bool tga_holds_picture(const uint8_t* data, size_t size, std::string* why) {
  TgaPictureCheck c(size);
  c.feed(data, size);
  return c.holds_picture(why);
}

bool read_tga_pixels(Viewer v, const uint8_t* data, size_t size,
                     Picture* out) {
  // The form check must come first, since it proves that byte 16, the depth, exists. The depth
  // test matters for RLEVIEW, whose intended form also allows 16 and 32 bits.
  if (!check_tga_form(v, data, size).intended || data[16] != 24) return false;
  Header h = parse_header(data);
  out->width = (int)h.width;
  out->height = (int)h.height;
  size_t row = (size_t)h.width * 3;
  out->rgb.assign(row * h.height, 0);
  // TGA stores blue, green, red; Picture holds red, green, blue.
  auto put = [&](uint8_t* p, const uint8_t* bgr) {
    p[0] = bgr[2];
    p[1] = bgr[1];
    p[2] = bgr[0];
  };
  if (v == Viewer::kHueblend) {
    for (size_t i = 0; i < (size_t)h.width * h.height; i++)
      put(&out->rgb[i * 3], data + kHeaderBytes + i * 3);
    return true;
  }
  // Bottom row first: the n-th pixel is in row height - 1 - n / width.
  uint64_t n = 0;
  // The result can be ignored because check_tga_form() has already walked these same packets to
  // the end.
  walk_packets(data, size, 3, (uint64_t)h.width * h.height,
               [&](const uint8_t* bgr) {
                 // In a 320 x 200 picture, pixel 0 goes to row 199 and pixel 321 to row 198,
                 // column 1. Packets may cross row ends, since the place comes from the running
                 // count alone.
                 size_t y = h.height - 1 - (size_t)(n / h.width);
                 size_t x = (size_t)(n % h.width);
                 put(&out->rgb[y * row + x * 3], bgr);
                 n++;
               });
  return true;
}

}  // namespace vgapc
