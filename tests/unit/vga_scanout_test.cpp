// Scan-out: the CRTC's addressing modes, line compare, the 256- and
// 16-colour paths, and frames that follow changes at the scan line where
// they happen.
#include "tests/unit/vga_fixture.h"

namespace vgatest {
namespace {

using emu::Frame;
using emu::Time;

constexpr uint64_t kHz25 = 25175000;
constexpr Time kHalfDot = emu::kSecond / kHz25 / 2;

// A time on the beam, counted from the top of a frame of 800-dot lines.
Time at(Time top, uint32_t line, uint32_t dot) {
  return top + emu::time_of_cycle((uint64_t)line * 800 + dot, kHz25) + kHalfDot;
}

uint8_t pattern(int p, uint32_t offset) {
  return (uint8_t)(offset * 7 + p * 61 + (offset >> 8) * 13);
}

class ScanoutTest : public VgaTest {
 protected:
  // Every plane byte from `pattern`, through the Map Mask.
  void fill_planes() {
    for (int p = 0; p < 4; p++) {
      map_mask((uint8_t)(1 << p));
      for (uint32_t o = 0; o < 65536; o++) poke(0xA0000 + o, pattern(p, o));
    }
    map_mask(0x0F);
  }
  // The first whole frame shown from `start`.
  const Frame& frame_from(uint16_t start) {
    start_address(start);
    next_frame();
    next_frame();
    const Frame& f = next_frame();
    EXPECT_EQ(f.start_address, start);
    return f;
  }
  // Counts the pixels of `f` whose DAC index differs from `want(x, y)`.
  template <class F>
  int mismatches(const Frame& f, F want) {
    int bad = 0;
    for (int y = 0; y < f.height; y++)
      for (int x = 0; x < f.width; x++)
        if (index_of(f, x, y) != want(x, y)) bad++;
    return bad;
  }
};

TEST_F(ScanoutTest, Mode13hShowsChainedBytesInOrder) {
  set_mode(kMode13);
  load_index_palette();
  for (uint32_t a = 0; a < 64000; a++) poke(0xA0000 + a, (uint8_t)(a % 251));
  const Frame& f = frame_from(0);
  ASSERT_TRUE(f.graphics);
  ASSERT_EQ(f.width, 320);
  ASSERT_EQ(f.height, 200);
  EXPECT_EQ(mismatches(f, [](int x, int y) { return (320 * y + x) % 251; }), 0);
}

// Word addressing with address wrap: start 0000h shows the even plane
// offsets, 8000h the odd ones.
TEST_F(ScanoutTest, WordModeFields) {
  two_field_mode();
  load_index_palette();
  fill_planes();
  for (uint32_t field = 0; field < 2; field++) {
    const Frame& f = frame_from(field ? 0x8000 : 0x0000);
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 400);
    EXPECT_EQ(mismatches(f,
                         [field](int x, int y) {
                           return pattern(x % 4, 160 * y + 2 * (x / 4) + field);
                         }),
              0)
        << "field " << field;
  }
}

// Byte mode: pixel (x, y) of page p is plane x % 4, offset
// p * 16384 + 80 y + x / 4.
TEST_F(ScanoutTest, FourPageByteModeLayout) {
  four_page_mode();
  load_index_palette();
  fill_planes();
  for (uint32_t page = 0; page < 4; page++) {
    const Frame& f = frame_from((uint16_t)(page * 0x4000));
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    EXPECT_EQ(mismatches(f,
                         [page](int x, int y) {
                           return pattern(x % 4, page * 16384 + 80 * y + x / 4);
                         }),
              0)
        << "page " << page;
  }
}

// The scan line after the one that matches the line compare starts over at
// address 0; rows are sampled on their first (even) scan line.
TEST_F(ScanoutTest, LineCompareRestartsTheCounter) {
  struct Case {
    uint8_t line_compare;
    int first_split_row;
  };
  const Case cases[] = {{99, 50}, {100, 51}, {0, 1}};
  for (const Case& c : cases) {
    four_page_mode();
    load_index_palette();
    fill_planes();
    crtc(0x18, c.line_compare);
    modify(kCrtcIndex, 0x07, 0x10, 0x00);
    modify(kCrtcIndex, 0x09, 0x40, 0x00);
    const Frame& f = frame_from(0x4000);
    EXPECT_EQ(mismatches(f,
                         [&c](int x, int y) {
                           int split = c.first_split_row;
                           uint32_t row = y < split ? 16384 + 80 * y
                                                    : 80 * (y - split);
                           return pattern(x % 4, row + x / 4);
                         }),
              0)
        << "line compare " << int(c.line_compare);
  }
}

TEST_F(ScanoutTest, DacChangeShowsFromItsScanLine) {
  struct Case {
    uint32_t line, dot;
    int first_new_row;  // rows are two scan lines each
  };
  const Case cases[] = {{101, 500, 51}, {100, 700, 50}, {0, 10, 0},
                        {398, 0, 199}, {399, 100, 200}};
  for (const Case& c : cases) {
    four_page_mode();
    load_index_palette();  // planes are zero: every pixel is entry 0
    next_frame();
    Time top = next_frame().start;  // the same frame again, from the cache
    out(kDacWrite, 0);
    out(kDacData, 63);
    out(kDacData, 63);
    t = at(top, 449 + c.line, c.dot);
    out(kDacData, 63);  // the entry changes with this byte
    const Frame& f = next_frame();
    int bad = mismatches(f, [&c](int, int y) {
      return y < c.first_new_row ? 0 : 63 | 63 << 6;
    });
    EXPECT_EQ(bad, 0) << "line " << c.line << " dot " << c.dot;
    const Frame& g = next_frame();
    EXPECT_EQ(mismatches(g, [](int, int) { return 63 | 63 << 6; }), 0);
  }
}

// Alternating pages repeat their frames; a drawing in mid-frame shows below
// the beam at once and above it from the page's next frame.
TEST_F(ScanoutTest, AlternatingPagesAndDrawingInMidFrame) {
  four_page_mode();
  load_index_palette();
  map_mask(0x0F);
  for (uint32_t o = 0; o < 16000; o++) {
    poke(0xA0000 + o, 1);
    poke(0xA4000 + o, 2);
  }
  std::vector<int> shown;
  Time top = 0;
  for (int i = 0; i < 6; i++) {
    // Written after one frame's display end, shown in the next frame.
    start_address(i % 2 ? 0x4000 : 0x0000);
    const Frame& f = next_frame();
    shown.push_back(index_of(f, 0, 0));
    EXPECT_EQ(mismatches(f, [&](int, int) { return shown.back(); }), 0);
    top = f.start;
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 2, 1, 2}));

  // The next frame shows page 1 again: nothing has changed the start.
  map_mask(0x01);
  t = at(top, 449 + 300, 0);  // row 150 of that frame
  poke(0xA4000 + 80 * 10, 7);   // row 10: already scanned
  poke(0xA4000 + 80 * 180, 7);  // row 180: still to come
  start_address(0x4000);
  const Frame& f = next_frame();
  EXPECT_EQ(index_of(f, 0, 10), 2);
  EXPECT_EQ(index_of(f, 0, 180), 7);
  EXPECT_EQ(index_of(f, 1, 180), 2);
  EXPECT_EQ(mismatches(f, [](int x, int y) {
              return x == 0 && y == 180 ? 7 : 2;
            }),
            0);
  const Frame& g = next_frame();
  EXPECT_EQ(index_of(g, 0, 10), 7);
  EXPECT_EQ(index_of(g, 0, 180), 7);
}

// 16 colours: eight pixels a byte from the bits of the four planes, through
// the attribute palette, Color Plane Enable and Color Select.
TEST_F(ScanoutTest, SixteenColourPlanarPath) {
  set_mode(kMode12);
  load_index_palette();
  // Pixel x of each row gets colour (x + y) % 16.
  for (int p = 0; p < 4; p++) {
    map_mask((uint8_t)(1 << p));
    for (int y = 0; y < 480; y++) {
      for (int b = 0; b < 80; b++) {
        uint8_t bits = 0;
        for (int i = 0; i < 8; i++)
          if (((8 * b + i + y) % 16) >> p & 1) bits |= (uint8_t)(0x80 >> i);
        poke(0xA0000 + 80 * y + b, bits);
      }
    }
  }
  struct Case {
    const char* what;
    uint8_t mode_control, plane_enable, color_select;
  };
  const Case cases[] = {
      {"mode 12h", 0x01, 0x0F, 0x00},
      {"planes 0-2", 0x01, 0x07, 0x00},
      {"colour select 7-6", 0x01, 0x0F, 0x0C},
      {"colour select 5-4", 0x81, 0x0F, 0x07},
  };
  for (const Case& c : cases) {
    in(kStatus1);
    out(kAc, 0x30);
    out(kAc, c.mode_control);
    out(kAc, 0x32);
    out(kAc, c.plane_enable);
    out(kAc, 0x34);
    out(kAc, c.color_select);
    const Frame& f = frame_from(0);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 480);
    EXPECT_EQ(mismatches(f,
                         [&c](int x, int y) {
                           uint8_t v = kMode12.ac[((x + y) % 16) & c.plane_enable];
                           if (c.mode_control & 0x80)
                             v = (uint8_t)((v & 0x0F) | (c.color_select & 3) << 4);
                           return (v & 0x3F) | (c.color_select & 0x0C) << 4;
                         }),
              0)
        << c.what;
  }
}

// The attribute palette and the pixel mask lie between the pixel byte and
// the DAC in the 256-colour path too.
TEST_F(ScanoutTest, EightBitPathThroughPaletteAndPixelMask) {
  set_mode(kMode13);
  load_index_palette();
  for (uint32_t a = 0; a < 256; a++) poke(0xA0000 + a, (uint8_t)a);
  out(kPixelMask, 0xF3);
  in(kStatus1);
  out(kAc, 0x05);  // palette entry 5 -> 0Ah
  out(kAc, 0x0A);
  out(kAc, 0x20);
  const Frame& f = frame_from(0);
  EXPECT_EQ(mismatches(f,
                       [](int x, int y) {
                         if (320 * y + x >= 256) return 0;
                         int hi = x >> 4 == 5 ? 0x0A : x >> 4;
                         int lo = (x & 15) == 5 ? 0x0A : x & 15;
                         return (hi << 4 | lo) & 0xF3;
                       }),
            0);
}

TEST_F(ScanoutTest, ScreenOffAndPaletteSourceGiveBlack) {
  set_mode(kMode13);
  load_index_palette();
  for (uint32_t a = 0; a < 64000; a++) poke(0xA0000 + a, 0x2A);
  auto all = [](int v) { return [v](int, int) { return v; }; };
  EXPECT_EQ(mismatches(frame_from(0), all(0x2A)), 0);
  modify(kSeqIndex, 0x01, 0x00, 0x20);
  EXPECT_EQ(mismatches(frame_from(0), all(0)), 0);
  modify(kSeqIndex, 0x01, 0x20, 0x00);
  EXPECT_EQ(mismatches(frame_from(0), all(0x2A)), 0);
  in(kStatus1);
  out(kAc, 0x00);  // palette address source 0
  EXPECT_EQ(mismatches(frame_from(0), all(0)), 0);
  out(kAc, 0x00);
  out(kAc, 0x20);
  EXPECT_EQ(mismatches(frame_from(0), all(0x2A)), 0);
}

TEST_F(ScanoutTest, TextModeFramesCarryNoPixels) {
  set_mode(kMode03);
  const Frame& f = frame_from(0);
  EXPECT_FALSE(f.graphics);
  EXPECT_TRUE(f.rgb.empty());
  uint64_t n = f.number;
  EXPECT_EQ(next_frame().number, n + 1);
  EXPECT_FALSE(vga.graphics_mode());
}

}  // namespace
}  // namespace vgatest
