// PSF console fonts read from bytes: no file and no zlib, so that the page
// builds the same glyphs from a font compiled into it.
#include "vgapc/picture/font.h"

#include <string.h>

#include <map>

#include "emu/text_mirror.h"

namespace vgapc {

namespace {

constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2HasTable = 1;
constexpr uint8_t kPsf1HasTable = 0x02;
constexpr uint8_t kPsf1Has512 = 0x01;

uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

// The code point of the first character of a UTF-8 string.
uint32_t first_code_point(const char* s, size_t* used) {
  const uint8_t* u = (const uint8_t*)s;
  uint32_t c = u[0];
  int more = 0;
  if (c >= 0xF0) { c &= 0x07; more = 3; }
  else if (c >= 0xE0) { c &= 0x0F; more = 2; }
  else if (c >= 0xC0) { c &= 0x1F; more = 1; }
  for (int i = 1; i <= more; i++) {
    if ((u[i] & 0xC0) != 0x80) { more = i - 1; break; }
    c = c << 6 | (u[i] & 0x3F);
  }
  if (used) *used = (size_t)more + 1;
  return c;
}

// Puts glyph `g` of the font (h rows) into 16 rows, centred or cut.
void fit_glyph(const uint8_t* g, int h, uint8_t out[16]) {
  memset(out, 0, 16);
  int top = h < 16 ? (16 - h) / 2 : 0;
  int skip = h > 16 ? (h - 16) / 2 : 0;
  for (int r = 0; r < 16 && r - top + skip < h; r++)
    if (r >= top) out[r] = g[r - top + skip];
}

}  // namespace

bool parse_psf(const std::vector<uint8_t>& d, Font* font, std::string* error) {
  uint32_t count, height, width, bytes_per_row, offset;
  bool has_table;
  bool psf2 = d.size() >= 32 && le32(d.data()) == kPsf2Magic;
  if (psf2) {
    offset = le32(&d[8]);
    has_table = le32(&d[12]) & kPsf2HasTable;
    count = le32(&d[16]);
    uint32_t charsize = le32(&d[20]);
    height = le32(&d[24]);
    width = le32(&d[28]);
    bytes_per_row = (width + 7) / 8;
    if (height == 0 || height > 64 || charsize != bytes_per_row * height) {
      *error = "the font's glyph size does not add up";
      return false;
    }
  } else if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    offset = 4;
    has_table = d[2] & kPsf1HasTable;
    count = d[2] & kPsf1Has512 ? 512 : 256;
    height = d[3];
    width = 8;
    bytes_per_row = 1;
    if (height == 0) {
      *error = "the font's glyphs have no rows";
      return false;
    }
  } else {
    *error = "not a PSF console font";
    return false;
  }
  if (width != 8) {
    *error = "the font's glyphs are not 8 dots wide";
    return false;
  }
  if (count == 0 || count > 4096 ||
      offset + (uint64_t)count * bytes_per_row * height > d.size()) {
    *error = "the font file is cut short";
    return false;
  }
  const uint8_t* glyphs = d.data() + offset;
  size_t table = offset + (size_t)count * height;

  // Code point -> glyph, from the Unicode table (single characters only).
  std::map<uint32_t, uint32_t> by_code;
  if (has_table) {
    size_t p = table;
    for (uint32_t g = 0; g < count && p < d.size(); g++) {
      bool in_sequence = false;
      if (psf2) {
        while (p < d.size() && d[p] != 0xFF) {
          if (d[p] == 0xFE) { in_sequence = true; p++; continue; }
          size_t used = 1;
          std::string one((const char*)&d[p],
                          std::min<size_t>(4, d.size() - p));
          uint32_t c = first_code_point(one.c_str(), &used);
          if (!in_sequence) by_code.emplace(c, g);
          p += used;
        }
        p++;
      } else {
        while (p + 1 < d.size()) {
          uint32_t c = d[p] | d[p + 1] << 8;
          p += 2;
          if (c == 0xFFFF) break;
          if (c == 0xFFFE) { in_sequence = true; continue; }
          if (!in_sequence) by_code.emplace(c, g);
        }
      }
    }
  }

  for (int b = 0; b < 256; b++) {
    uint32_t g = (uint32_t)b;  // a font without a table is in byte order
    if (!by_code.empty()) {
      uint32_t c = first_code_point(emu::cp437_utf8((uint8_t)b), nullptr);
      auto it = by_code.find(c);
      if (b == 0 || c == 0x20 || c == 0xA0) {
        memset(font->glyph[b], 0, 16);  // the blanks
        continue;
      }
      if (it == by_code.end()) {
        // Not in the font: leave a hollow box, so it is seen to be missing.
        uint8_t box[16] = {0, 0, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                           0x42, 0x42, 0x42, 0x7E, 0, 0, 0, 0};
        memcpy(font->glyph[b], box, 16);
        continue;
      }
      g = it->second;
    }
    if (g >= count) {
      memset(font->glyph[b], 0, 16);
      continue;
    }
    fit_glyph(glyphs + (size_t)g * height, (int)height, font->glyph[b]);
  }
  font->loaded = true;
  return true;
}

}  // namespace vgapc
