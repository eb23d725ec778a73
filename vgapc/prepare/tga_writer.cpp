#include "vgapc/prepare/tga_writer.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace vgapc {

namespace {

void put16(std::vector<uint8_t>* out, unsigned v) {
  out->push_back(v & 0xFF);
  out->push_back(v >> 8 & 0xFF);
}

void put_pixel(std::vector<uint8_t>* out, const uint8_t* rgb) {
  out->push_back(rgb[2]);
  out->push_back(rgb[1]);
  out->push_back(rgb[0]);
}

bool same(const uint8_t* a, const uint8_t* b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// One row as packets: a run packet for two or more equal pixels (never
// longer than a raw one), raw packets for the rest.
void put_row(std::vector<uint8_t>* out, const uint8_t* row, int width) {
  int x = 0;
  while (x < width) {
    int run = 1;
    while (x + run < width && run < 128 &&
           same(row + x * 3, row + (x + run) * 3))
      run++;
    if (run >= 2) {
      out->push_back(0x80 | (run - 1));
      put_pixel(out, row + x * 3);
      x += run;
      continue;
    }
    int raw = 1;  // up to the next pair of equal pixels
    while (x + raw < width && raw < 128 &&
           !(x + raw + 1 < width &&
             same(row + (x + raw) * 3, row + (x + raw + 1) * 3)))
      raw++;
    out->push_back(raw - 1);
    for (int i = 0; i < raw; i++) put_pixel(out, row + (x + i) * 3);
    x += raw;
  }
}

// The TGA 2.0 extension area: its size first, then fields at fixed places.
constexpr size_t kExtensionSize = 495;
constexpr size_t kCommentsAt = 43, kCommentsSize = 324;
constexpr size_t kSoftwareAt = 426, kSoftwareSize = 41;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // and a zero byte
constexpr size_t kFooterSize = 26;
constexpr char kSoftware[] = "vgapc prepare";

void put_extension(std::vector<uint8_t>* out, const std::string& note) {
  size_t at = out->size();
  out->resize(at + kExtensionSize, 0);
  uint8_t* e = out->data() + at;
  e[0] = (uint8_t)kExtensionSize;
  e[1] = (uint8_t)(kExtensionSize >> 8);
  // Comments are four lines of 80 characters and a zero each.
  memcpy(e + kCommentsAt, note.data(), std::min(note.size(), (size_t)80));
  memcpy(e + kSoftwareAt, kSoftware, sizeof kSoftware - 1);
  for (int i = 0; i < 4; i++) out->push_back((uint8_t)(at >> (8 * i)));
  for (int i = 0; i < 4; i++) out->push_back(0);  // no developer area
  out->insert(out->end(), kSignature, kSignature + sizeof kSignature);
}

}  // namespace

std::string prepared_note(const std::string& path) {
  // The footer says where the extension area is: only those two are read.
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  uint8_t foot[kFooterSize], e[kExtensionSize];
  std::string note;
  long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
  if (size >= (long)(kFooterSize + kExtensionSize) &&
      fseek(f, size - kFooterSize, SEEK_SET) == 0 &&
      fread(foot, 1, kFooterSize, f) == kFooterSize &&
      memcmp(foot + 8, kSignature, sizeof kSignature) == 0) {
    size_t at = foot[0] | foot[1] << 8 | foot[2] << 16 | (size_t)foot[3] << 24;
    if (at >= 18 && at <= (size_t)size - kFooterSize - kExtensionSize &&
        fseek(f, (long)at, SEEK_SET) == 0 &&
        fread(e, 1, kExtensionSize, f) == kExtensionSize &&
        (e[0] | e[1] << 8) == kExtensionSize &&
        memcmp(e + kSoftwareAt, kSoftware, sizeof kSoftware) == 0) {
      const char* c = (const char*)e + kCommentsAt;
      note.assign(c, strnlen(c, 80));
    }
  }
  fclose(f);
  return note;
}

std::vector<uint8_t> tga_file(Viewer v, const Picture& p,
                              const std::string& note) {
  bool hueblend = v == Viewer::kHueblend;
  std::vector<uint8_t> out = {0, 0, (uint8_t)(hueblend ? 2 : 10), 0, 0, 0,
                              0, 0, 0, 0, 0, 0};  // no ID, no colour map
  put16(&out, p.width);
  put16(&out, p.height);
  out.push_back(24);
  out.push_back(hueblend ? 0x20 : 0x00);
  size_t row = (size_t)p.width * 3;
  if (hueblend) {
    out.reserve(out.size() + row * p.height);
    for (size_t i = 0; i < row * p.height; i += 3) put_pixel(&out, &p.rgb[i]);
  } else {
    for (int y = p.height - 1; y >= 0; y--)
      put_row(&out, &p.rgb[y * row], p.width);
  }
  if (!note.empty()) put_extension(&out, note);
  return out;
}

}  // namespace vgapc
