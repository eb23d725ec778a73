// A picture that decodes with warnings: what a person is told about it.
#include <stdio.h>
#include <string.h>

#include "vgapc/prepare/image/image_vips.h"

namespace vgapc {
namespace image {

namespace {

// Warnings that say nothing about the pixels: a colour description that
// the profile already gives, a rendering intent that the profile lacks.
bool harmless(const std::string& w) {
  for (const char* s : {"nclx", "intent"})
    if (w.find(s) != std::string::npos) return true;
  return false;
}

// Where the stored picture's last rows end up once its orientation tag is
// applied.
const char* last_rows_side(int orientation) {
  switch (orientation) {
    case 3: case 4: return "top";
    case 6: case 7: return "left";
    case 5: case 8: return "right";
    default: return "bottom";
  }
}

// The decoders fill what they could not read with one value (JPEG: grey,
// others black or the background). The picture is looked at small, a box
// filter keeping any uniform area uniform; the share of stored rows from
// the bottom that are all the colour of the last pixel. -1 when the picture
// cannot be read again.
double filled_share(const std::string& path, uint8_t colour[3]) {
  VipsImage* im = open_picture(path, 1);
  if (!im) return -1;
  if (is_jpeg(im)) {
    g_object_unref(im);
    if (!(im = open_picture(path, 8))) return -1;
  }
  VipsImage* next = nullptr;
  int w = vips_image_get_width(im), h = vips_image_get_height(im);
  int hs = w > 256 ? w / 256 : 1, vs = h > 512 ? h / 512 : 1;
  if ((hs > 1 || vs > 1) && vips_shrink(im, &next, hs, vs, NULL) == 0) {
    step(&im, next);
  } else if (hs > 1 || vs > 1) {
    g_object_unref(im);
    return -1;
  }
  if (vips_cast_uchar(im, &next, NULL)) {
    g_object_unref(im);
    return -1;
  }
  step(&im, next);
  size_t n = 0;
  uint8_t* p = static_cast<uint8_t*>(vips_image_write_to_memory(im, &n));
  int bands = vips_image_get_bands(im);
  w = vips_image_get_width(im);
  h = vips_image_get_height(im);
  g_object_unref(im);
  if (!p) return -1;
  size_t row = (size_t)w * bands;
  const uint8_t* last = p + n - bands;
  int rows = 0;
  for (int y = h - 1; y >= 0; y--, rows++) {
    const uint8_t* r = p + (size_t)y * row;
    bool same = true;
    for (size_t i = 0; i < row && same; i++) same = r[i] == last[i % bands];
    if (!same) break;
  }
  for (int c = 0; c < 3; c++) colour[c] = last[bands >= 3 ? c : 0];
  g_free(p);
  return h ? (double)rows / h : 0;
}

}  // namespace

std::string damage_words(const std::string& path,
                         const std::vector<std::string>& warnings,
                         bool* nothing_read) {
  *nothing_read = false;
  bool damaged = false, early = false;
  for (const std::string& w : warnings) {
    if (harmless(w)) continue;
    damaged = true;
    for (const char* s : {"Premature end", "end of", "not enough data",
                          "truncated", "Truncated", "short"})
      if (w.find(s) != std::string::npos) early = true;
  }
  if (!damaged) return "";
  vips_error_clear();
  uint8_t c[3];
  double share = filled_share(path, c);
  take_warnings();  // the same again
  vips_error_clear();
  std::string what = early ? "ends early" : "is damaged";
  // All of it filled in: there is no picture to show.
  if (share >= 0.995) {
    *nothing_read = true;
    return what + ": nothing of its picture could be read";
  }
  if (share >= 0.005) {
    VipsImage* im = open_picture(path, 1);
    int orientation = im ? vips_image_get_orientation(im) : 1;
    if (im) g_object_unref(im);
    const char* colour = c[0] == c[1] && c[1] == c[2]
                             ? (c[0] == 0 ? "black"
                                          : c[0] == 255 ? "white" : "grey")
                             : "one flat colour";
    char s[160];
    snprintf(s, sizeof s, "%s: the %s %.0f %% is %s", what.c_str(),
             last_rows_side(orientation), share * 100, colour);
    return s;
  }
  return what + ": parts of the picture may show wrongly";
}

}  // namespace image
}  // namespace vgapc
