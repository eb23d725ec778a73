// The palette of the two-field mode and the colour-pair encoding of pixels.
#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using PaletteTest = HueTest;

// The red-blue index of levels r, b and the green index of g: 15 blue
// groups of 16 reds, blue levels 0 and 1 sharing the first group.
uint8_t rb_index(int r, int b) {
  return (uint8_t)(b >= 1 ? 16 * (b - 1) + r : r);
}
uint8_t g_index(int g) { return (uint8_t)(240 + g); }

TEST_F(PaletteTest, BuildPaletteLoadsTheTableIntoDacAndShadow) {
  Run([] {
    UnchainedMode(0);
    fixture->tracing = true;
    fieldvga::build_palette();
  });
  std::array<uint8_t, 768> want = reference_palette();
  EXPECT_EQ(dac(), want);
  std::array<uint8_t, 768> shadow;
  std::copy(fieldvga::state.palette_shadow,
            fieldvga::state.palette_shadow + 768, shadow.begin());
  EXPECT_EQ(shadow, want);

  // Entries worth a look of their own.
  EXPECT_EQ(shadow[3 * 239], 60);
  EXPECT_EQ(shadow[3 * 239 + 2], 60);
  EXPECT_EQ(shadow[3 * 255 + 1], 60);
  EXPECT_EQ(shadow[3 * 16 + 2], 8);
  for (int i : {0, 240})
    for (int c = 0; c < 3; c++) EXPECT_EQ(shadow[3 * i + c], 0) << i;

  // One write of the index, then 768 data bytes; no retrace is waited for.
  ASSERT_EQ(trace.size(), 769u);
  EXPECT_TRUE(trace[0].out && trace[0].port == 0x3C8 && trace[0].value == 0);
  for (size_t i = 1; i < trace.size(); i++)
    EXPECT_TRUE(trace[i].out && trace[i].port == 0x3C9) << i;
}

// Every combination of levels, at a pixel of each parity.
TEST_F(PaletteTest, PlotPairEncodesEveryLevelCombination) {
  static std::vector<std::array<uint8_t, 2>> seen;  // even byte, odd byte
  seen.clear();
  Run([] {
    UnchainedMode(0);
    for (int parity = 0; parity < 2; parity++)
      for (int r = 0; r < 16; r++)
        for (int g = 0; g < 16; g++)
          for (int b = 0; b < 16; b++) {
            // (6, 10) has x + y even, (7, 10) odd; both in plane 2 / 3.
            uint16_t x = (uint16_t)(6 + parity);
            fieldvga::plot_pair(x, 10, (uint16_t)r, (uint16_t)g, (uint16_t)b);
            const uint8_t* p = emu::current->vga.plane(x & 3);
            seen.push_back({p[1600 + 2], p[1600 + 3]});
          }
  });
  size_t n = 0;
  for (int parity = 0; parity < 2; parity++)
    for (int r = 0; r < 16; r++)
      for (int g = 0; g < 16; g++)
        for (int b = 0; b < 16; b++, n++) {
          uint8_t even = parity ? g_index(g) : rb_index(r, b);
          uint8_t odd = parity ? rb_index(r, b) : g_index(g);
          ASSERT_EQ(seen[n][0], even) << r << " " << g << " " << b;
          ASSERT_EQ(seen[n][1], odd) << r << " " << g << " " << b;
        }
  // Blue levels 0 and 1 alike, 2 one group up; the last red-blue entry.
  EXPECT_EQ(rb_index(5, 0), 5);
  EXPECT_EQ(rb_index(5, 1), 5);
  EXPECT_EQ(rb_index(5, 2), 21);
  EXPECT_EQ(rb_index(15, 15), 239);
}

TEST_F(PaletteTest, PlotPairFindsPlaneOffsetAndField) {
  struct Case {
    uint16_t x, y;
    int plane;
    uint16_t offset;
    bool even_byte_red_blue;
  };
  static const Case cases[] = {
      {0, 0, 0, 0, true},       {1, 0, 1, 0, false},
      {4, 1, 0, 162, false},    {319, 399, 3, 63998, true},
      {318, 0, 2, 158, true},   {2, 399, 2, 63840, false},
  };
  for (const Case& c : cases) {
    static Case current;
    static uint8_t map_mask;
    current = c;
    Run([] {
      UnchainedMode(0x5A5A);
      fieldvga::plot_pair(current.x, current.y, 3, 7, 9);  // 131 and 247
      map_mask = emu::current->vga.seq_reg(0x02);
    });
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
    uint8_t rb = 16 * 8 + 3, g = 247;
    EXPECT_EQ(plane_byte(c.plane, c.offset), c.even_byte_red_blue ? rb : g);
    EXPECT_EQ(plane_byte(c.plane, c.offset + 1), c.even_byte_red_blue ? g : rb);
    EXPECT_EQ(map_mask, 1 << c.plane);
    // Nothing else changed in any plane.
    int changed = 0;
    for (int p = 0; p < 4; p++)
      for (int off = 0; off < 65536; off++)
        if (plane_byte(p, (uint16_t)off) != 0x5A) changed++;
    EXPECT_EQ(changed, 2);
  }
}

// A whole screen plotted covers offsets 0 to 63,999 of every plane once and
// leaves the rest alone.
TEST_F(PaletteTest, FullScreenStaysBelowOffset64000) {
  Run([] {
    UnchainedMode(0x5A5A);
    for (uint16_t y = 0; y < 400; y++)
      for (uint16_t x = 0; x < 320; x++) fieldvga::plot_pair(x, y, 15, 15, 15);
  });
  for (int p = 0; p < 4; p++) {
    for (int off = 0; off < 65536; off++) {
      uint8_t got = plane_byte(p, (uint16_t)off);
      if (off >= 64000) {
        ASSERT_EQ(got, 0x5A) << "plane " << p << " offset " << off;
        continue;
      }
      int y = off / 160, x = 4 * ((off % 160) / 2) + p;
      bool even_field = off % 2 == 0;
      bool red_blue = even_field == ((x + y) % 2 == 0);
      ASSERT_EQ(got, red_blue ? 239 : 255) << "plane " << p << " offset " << off;
    }
  }
}

TEST_F(PaletteTest, PlotPairDoubleEqualsTwoPlotPairs) {
  static const uint16_t xs[] = {0, 1, 2, 3, 4, 5, 161, 316, 317, 318, 319};
  static const uint16_t ys[] = {0, 1, 99, 198, 199};
  static std::vector<uint8_t> doubled, pairs;
  Run([] {
    UnchainedMode(0);
    uint16_t n = 0;
    for (uint16_t x : xs)
      for (uint16_t y : ys) {
        fieldvga::plot_pair_double(x, y, n % 16, (n / 3) % 16, (n / 5) % 16);
        n++;
      }
  });
  doubled = planes();
  Run([] {
    UnchainedMode(0);
    uint16_t n = 0;
    for (uint16_t x : xs)
      for (uint16_t y : ys) {
        fieldvga::plot_pair(x, 2 * y, n % 16, (n / 3) % 16, (n / 5) % 16);
        fieldvga::plot_pair(x, 2 * y + 1, n % 16, (n / 3) % 16, (n / 5) % 16);
        n++;
      }
  });
  pairs = planes();
  EXPECT_TRUE(doubled == pairs);
}

}  // namespace
}  // namespace hbtest
