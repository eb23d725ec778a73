// RLEVIEW's decoder on a whole machine: packets of small hand-made files,
// pixel conversion, the scaling and pictures whose sizes read as negative.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/unit/rleview_fixture.h"

namespace {

using rleview_test::Bytes;
using rleview_test::ExpectedPages;
using rleview_test::FirstDifference;
using rleview_test::Levels;
using rleview_test::Tga;
using rleview_test::pages;

class RleviewDecodeTest : public rleview_test::RleviewFixture {};

// A 3-byte pixel (blue, green, red) that converts to `l`, with low bits
// that the conversion must drop; the blue byte is the least that gives
// its level.
Bytes Px24(Levels l) {
  return {(uint8_t)((l.b * 255 + 13) / 14), (uint8_t)(l.g * 16 + 9),
          (uint8_t)(l.r * 16 + 7)};
}

Levels Nth(int n) {
  return Levels{(uint8_t)(n % 16), (uint8_t)(n * 7 % 16), (uint8_t)(n % 15)};
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Repeat(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; i++) out = out + b;
  return out;
}

const Levels kA{15, 3, 9}, kB{1, 14, 0}, kC{8, 8, 14}, kD{0, 0, 7};

// A raw packet header that a read past the image would meet: it asks for
// 128 pixels that the file does not hold, so reading it would stop the
// program with error 100.
const Bytes kFooter = {0x7F, 'T', 'R', 'U', 'E', 0};

struct PacketCase {
  const char* name;
  Tga tga;
  std::vector<Levels> drawn;  // in file order
};

std::vector<PacketCase> PacketCases() {
  std::vector<PacketCase> cases;
  {
    PacketCase c{"run packet FFh: 128 pixels from one value", {}, {}};
    c.tga.width = 128;
    c.tga.body = Bytes{0xFF} + Px24(kA);
    c.drawn.assign(128, kA);
    cases.push_back(c);
  }
  {
    // 128 values of 4 bytes, the attribute byte never the same.
    PacketCase c{"raw packet of 128 4-byte pixels fills 512 bytes", {}, {}};
    c.tga.width = 128;
    c.tga.depth = 32;
    c.tga.body = {0x7F};
    for (int n = 0; n < 128; n++) {
      c.tga.body = c.tga.body + Px24(Nth(n)) + Bytes{(uint8_t)(n * 37)};
      c.drawn.push_back(Nth(n));
    }
    cases.push_back(c);
  }
  {
    PacketCase c{"packets run on into the row above", {}, {}};
    c.tga.width = 3;
    c.tga.height = 3;
    // raw 4 pixels over rows 2 and 1, run 4 over rows 1 and 0, raw 1.
    c.tga.body = Bytes{0x03} + Px24(kA) + Px24(kB) + Px24(kC) + Px24(kD) +
                 Bytes{0x83} + Px24(kB) + Bytes{0x00} + Px24(kC);
    c.drawn = {kA, kB, kC, kD, kB, kB, kB, kB, kC};
    cases.push_back(c);
  }
  {
    PacketCase c{"last packet longer than the picture; footer unread", {}, {}};
    c.tga.width = 2;
    c.tga.height = 2;
    c.tga.body = Bytes{0x80} + Px24(kA) + Bytes{0xFF} + Px24(kB) + kFooter;
    c.drawn = {kA, kB, kB, kB};
    cases.push_back(c);
  }
  {
    PacketCase c{"raw packet ends the picture; footer unread", {}, {}};
    c.tga.width = 2;
    c.tga.height = 1;
    c.tga.body = Bytes{0x01} + Px24(kC) + Px24(kD) + kFooter;
    c.drawn = {kC, kD};
    cases.push_back(c);
  }
  {
    // The header claims 4 ID bytes and a colour map: both are decoded as
    // packets from byte 18 on.
    PacketCase c{"image ID and colour map are not skipped", {}, {}};
    c.tga.id_length = 4;
    c.tga.color_map_type = 1;
    c.tga.color_map_length = 1;
    c.tga.width = 2;
    c.tga.body = Bytes{0x80} + Px24(kD) + Bytes{0x00} + Px24(kA);
    c.drawn = {kD, kA};
    cases.push_back(c);
  }
  {
    PacketCase c{"width 1: one pixel a row, all in column 0", {}, {}};
    c.tga.height = 5;
    c.tga.body = Bytes{0x84} + Px24(kC);
    c.drawn.assign(5, kC);
    cases.push_back(c);
  }
  {
    // 320 columns: source columns 0 and 1 both land in screen column 0,
    // and the later one stays.
    PacketCase c{"320 x 2: two source columns share screen column 0", {}, {}};
    c.tga.width = 320;
    c.tga.height = 2;
    c.tga.body = Bytes{0x80} + Px24(kA) + Bytes{0x80} + Px24(kB) +
                 Repeat(Bytes{0xFF} + Px24(kC), 4) + Bytes{0xFD} + Px24(kD);
    c.drawn = {kA, kB};
    c.drawn.resize(2 + 4 * 128, kC);
    c.drawn.resize(640, kD);
    cases.push_back(c);
  }
  return cases;
}

TEST_F(RleviewDecodeTest, PacketsDrawEveryPixelWhereTheScalingPutsIt) {
  for (const PacketCase& c : PacketCases()) {
    SCOPED_TRACE(c.name);
    Make("PIC.TGA", c.tga.bytes());
    emu::RunResult r = RunRleview("PIC.TGA");
    EXPECT_EQ(r.stop, emu::Stop::kExit);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03, 0x03}));
    EXPECT_EQ(FirstDifference(pages, ExpectedPages(c.tga.width, c.tga.height,
                                                   c.drawn)),
              "");
  }
}

TEST_F(RleviewDecodeTest, PixelValuesConvertToThePaletteLevels) {
  struct Case {
    const char* name;
    uint8_t depth;
    std::vector<Bytes> values;
    std::vector<Levels> levels;
  };
  // 16-bit words: attribute, red, green, blue of 1, 5, 5, 5 bits.
  auto word = [](int a, int r5, int g5, int b5) {
    uint16_t w = (uint16_t)(a << 15 | r5 << 10 | g5 << 5 | b5);
    return Bytes{(uint8_t)w, (uint8_t)(w >> 8)};
  };
  const Case cases[] = {
      {"16 bits: the top four of five bits; blue 28 to 31 give 14",
       16,
       {word(0, 0, 0, 0), word(1, 1, 1, 1), word(0, 31, 30, 28),
        word(1, 17, 2, 29), word(0, 2, 17, 30), word(1, 16, 31, 31)},
       {{0, 0, 0}, {0, 0, 0}, {15, 15, 14}, {8, 1, 14}, {1, 8, 14},
        {8, 15, 14}}},
      {"24 bits: red and green shifted, blue times 14 div 255",
       24,
       {{18, 0x0F, 0x10}, {19, 0x10, 0x0F}, {254, 0xFF, 0x80},
        {255, 0x7F, 0xFF}, {0, 0, 0}},
       {{1, 0, 0}, {0, 1, 1}, {8, 15, 13}, {15, 7, 14}, {0, 0, 0}}},
      {"32 bits: the fourth byte has no effect",
       32,
       {{18, 0x0F, 0x10, 0xFF}, {19, 0x10, 0x0F, 0x00}, {255, 0xFF, 0xFF, 0x80}},
       {{1, 0, 0}, {0, 1, 1}, {15, 15, 14}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tga tga;
    tga.depth = c.depth;
    tga.width = (uint16_t)c.values.size();
    tga.body = {(uint8_t)(c.values.size() - 1)};
    for (const Bytes& v : c.values) tga.body = tga.body + v;
    Make("PIC.TGA", tga.bytes());
    emu::RunResult r = RunRleview("PIC.TGA");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(FirstDifference(pages,
                              ExpectedPages(tga.width, 1, c.levels)),
              "");
  }
}

// Sizes from 32768 up read as negative. A negative width puts every pixel
// in column 0 of a row of its own; a negative height scales the rows to
// above the screen, where nothing is drawn: only rows whose quotient is 0
// reach screen row 0, the top one last. Nothing is written anywhere else
// in display memory.
TEST_F(RleviewDecodeTest, NegativeSizesDrawOnlyInsideTheScreen) {
  struct Case {
    const char* name;
    uint16_t width, height;
    Bytes body;
    std::vector<std::pair<int, int>> at;  // screen positions drawn, in order
    std::vector<Levels> levels;
  };
  // 65535 rows of one pixel: 65534 of kA, then kB in the top row.
  Bytes tall = Repeat(Bytes{0xFF} + Px24(kA), 511) + Bytes{0xFD} + Px24(kA) +
               Bytes{0x80} + Px24(kB);
  const Case cases[] = {
      {"width 65535, height 3: one column", 65535, 3,
       Bytes{0x02} + Px24(kA) + Px24(kB) + Px24(kC),
       {{0, 132}, {0, 66}, {0, 0}}, {kA, kB, kC}},
      {"width 1, height 65535: the top row alone, in screen row 0", 1, 65535,
       tall, {{0, 0}}, {kB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tga tga;
    tga.width = c.width;
    tga.height = c.height;
    tga.body = c.body;
    Make("PIC.TGA", tga.bytes());
    emu::RunResult r = RunRleview("PIC.TGA");
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_TRUE(pages.taken);
    rleview_test::Pages want = ExpectedPages(1, 1, {});
    for (size_t i = 0; i < c.at.size(); i++) {
      int x = c.at[i].first, y = c.at[i].second;
      const Levels& l = c.levels[i];
      uint8_t rb = (uint8_t)(16 * l.b + l.r), g = (uint8_t)(240 + l.g);
      bool even = (x + y) % 2 == 0;
      want.plane[x % 4][80 * y + x / 4] = even ? rb : g;
      want.plane[x % 4][0x4000 + 80 * y + x / 4] = even ? g : rb;
    }
    for (int p = 0; p < 4; p++)
      EXPECT_TRUE(pages.plane[p] == want.plane[p]) << "plane " << p;
  }
}

}  // namespace
