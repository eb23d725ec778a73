// RLEVIEW on a whole emulated PC, with its files in a scratch directory
// that is the current directory of DOS, and the two drawing pages as the
// program leaves them at the first text-mode set after the graphics mode.
#ifndef TESTS_UNIT_RLEVIEW_FIXTURE_H
#define TESTS_UNIT_RLEVIEW_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rleview/rleview.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "tests/unit/runtime_harness.h"

namespace rleview_test {

typedef std::vector<uint8_t> Bytes;

// The 18-byte header followed by `body`.
struct Tga {
  uint8_t id_length = 0;
  uint8_t color_map_type = 0;
  uint8_t image_type = 10;
  uint16_t color_map_length = 0;
  uint16_t width = 1;
  uint16_t height = 1;
  uint8_t depth = 24;
  uint8_t descriptor = 0;
  Bytes body;

  Bytes bytes() const {
    Bytes b(18, 0);
    b[0] = id_length;
    b[1] = color_map_type;
    b[2] = image_type;
    b[5] = (uint8_t)color_map_length;
    b[6] = (uint8_t)(color_map_length >> 8);
    b[12] = (uint8_t)width;
    b[13] = (uint8_t)(width >> 8);
    b[14] = (uint8_t)height;
    b[15] = (uint8_t)(height >> 8);
    b[16] = depth;
    b[17] = descriptor;
    for (uint8_t v : body) b.push_back(v);
    return b;
  }
};

// Palette levels of one pixel.
struct Levels {
  uint8_t r, g, b;
};

// The page pair at the end of the drawing: page 0 and page 1 of every
// plane.
struct Pages {
  std::vector<uint8_t> plane[4];
  bool taken = false;
  // (page 0, page 1) at screen pixel (x, y).
  std::pair<uint8_t, uint8_t> at(int x, int y) const {
    const std::vector<uint8_t>& p = plane[x % 4];
    int o = 80 * y + x / 4;
    return {p[o], p[0x4000 + o]};
  }
};

inline Pages pages;

inline void TakePagesAtTextMode(uint8_t mode) {
  if (pages.taken || mode != 0x03 || !emu::current->vga.graphics_mode())
    return;
  for (int p = 0; p < 4; p++)
    pages.plane[p].assign(emu::current->vga.plane(p),
                          emu::current->vga.plane(p) + 65536);
  pages.taken = true;
}

inline void RleviewHooked() {
  program_harness::MachineFixture::HookVideo();
  rleview::Main();
}

class RleviewFixture : public program_harness::MachineFixture {
 public:
  void SetUp() override {
    MachineFixture::SetUp();
    char tmpl[] = "/tmp/rleview_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    m.dos.set_root(dir);
    m.dos.set_current(dir);
    pages = Pages();
    before_mode_set = TakePagesAtTextMode;
  }
  void TearDown() override {
    m.dos.close_all();
    std::filesystem::remove_all(dir);
    MachineFixture::TearDown();
  }

  void Make(const std::string& rel, const Bytes& content) {
    std::filesystem::path p = dir + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write((const char*)content.data(), (std::streamsize)content.size());
  }

  // A freshly loaded RLEVIEW with `tail` as its command tail.
  emu::RunResult RunRleview(const char* tail) {
    rows.clear();
    mode_sets.clear();
    pages = Pages();
    rt::heap = rt::HeapState();
    rt::files = rt::FileState();
    rleview::state = rleview::State();
    return Run(RleviewHooked, tail);
  }

  void Type(const std::string& text) {
    for (char c : text) {
      emu::Key k;
      k.code = (uint8_t)c;
      m.keys.push(k);
    }
  }
  void TypeKey(uint16_t code) {
    emu::Key k;
    k.code = code;
    m.keys.push(k);
  }

  // Page flips of the show loop, from the port trace.
  int Flips() const {
    int n = 0;
    for (const program_harness::PortCycle& c : trace)
      n += c.port == 0x3D4 && c.out && c.value == 0x0C;
    return n;
  }

  std::string dir;
};

// The pages that drawing `drawn` (in file order) onto a `width` x `height`
// picture gives: pixel n at column n mod width of row height - 1 - n div
// width, scaled by 319 / width and 199 / height, the later pixel winning.
// Positive sizes only.
inline Pages ExpectedPages(int width, int height,
                           const std::vector<Levels>& drawn) {
  Pages e;
  for (auto& p : e.plane) p.assign(65536, 0);
  for (size_t n = 0; n < drawn.size(); n++) {
    int x = (int)(n % width), y = height - 1 - (int)(n / width);
    int sx = x * 319 / width, sy = y * 199 / height;
    const Levels& l = drawn[n];
    uint8_t rb = (uint8_t)(16 * l.b + l.r), g = (uint8_t)(240 + l.g);
    bool even = (sx + sy) % 2 == 0;
    std::vector<uint8_t>& p = e.plane[sx % 4];
    int o = 80 * sy + sx / 4;
    p[o] = even ? rb : g;
    p[0x4000 + o] = even ? g : rb;
  }
  e.taken = true;
  return e;
}

// The first screen pixel where the pages differ, as text; empty if none.
inline std::string FirstDifference(const Pages& got, const Pages& want) {
  if (!got.taken) return "no pages taken";
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      if (got.at(x, y) != want.at(x, y)) {
        char buf[96];
        snprintf(buf, sizeof buf, "(%d,%d): pages %d/%d, want %d/%d", x, y,
                 got.at(x, y).first, got.at(x, y).second,
                 want.at(x, y).first, want.at(x, y).second);
        return buf;
      }
  return "";
}

}  // namespace rleview_test

#endif
