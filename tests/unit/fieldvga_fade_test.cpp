// Palette fades: the DAC at a brightness level, the pace of the fades and
// the entries changing one per drawn scan line.
#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using FadeTest = HueTest;

constexpr double kSeconds = 1e12;

TEST_F(FadeTest, BrightnessScalesTheShadowByLevelOver256) {
  struct Case {
    uint16_t level;
    // Entries 239, 255, 16 and 1, worked out by hand.
    uint8_t e239[3], e255[3], e16[3], e1[3];
  };
  static const Case cases[] = {
      {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {128, {30, 0, 30}, {0, 30, 0}, {0, 0, 4}, {2, 0, 0}},
      {255, {59, 0, 59}, {0, 59, 0}, {0, 0, 7}, {3, 0, 0}},
      {256, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // low 8 bits: 0
  };
  for (const Case& c : cases) {
    static uint16_t level;
    level = c.level;
    Run([] {
      UnchainedMode(0);
      fieldvga::build_palette();
      fieldvga::set_brightness(level);
    });
    SCOPED_TRACE(testing::Message() << "level " << c.level);
    std::array<uint8_t, 768> d = dac(), full = reference_palette();
    for (int i = 0; i < 768; i++)
      ASSERT_EQ(d[i], full[i] * (c.level & 0xFF) / 256) << "byte " << i;
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(d[3 * 239 + k], c.e239[k]);
      EXPECT_EQ(d[3 * 255 + k], c.e255[k]);
      EXPECT_EQ(d[3 * 16 + k], c.e16[k]);
      EXPECT_EQ(d[3 * 1 + k], c.e1[k]);
    }
    // The shadow keeps the full-strength values.
    EXPECT_TRUE(std::equal(full.begin(), full.end(),
                           fieldvga::state.palette_shadow));
  }
}

// The four fades on the running two-field display: their length, how many
// levels they go through and where they leave the DAC.
TEST_F(FadeTest, FadesArePacedByTheDisplay) {
  struct Case {
    const char* name;
    void (*fade)();
    uint16_t before;  // level set first
    size_t calls;
    double seconds;
    uint16_t end_level;
  };
  static const Case cases[] = {
      {"fade_in", fieldvga::fade_in, 0, 256, 2.34, 255},
      {"fade_out", fieldvga::fade_out, 255, 256, 2.34, 0},
      {"fade_in_fast", fieldvga::fade_in_fast, 0, 129, 1.18, 255},
      {"fade_out_fast", fieldvga::fade_out_fast, 255, 128, 1.17, 0},
  };
  for (const Case& c : cases) {
    static const Case* current;
    static emu::Time took;
    static std::array<uint8_t, 768> after;
    current = &c;
    trace.clear();
    Run([] {
      fieldvga::field_mode_on();
      fieldvga::set_brightness(current->before);
      fixture->tracing = true;
      emu::Time t0 = now();
      current->fade();
      took = now() - t0;
      fixture->tracing = false;
      after = fixture->dac();
      fieldvga::field_mode_off();
    });
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    for (const Cycle& cy : trace) calls += cy.out && cy.port == 0x3C8;
    EXPECT_EQ(calls, c.calls);
    // One entry per drawn line: 256 entries of 400 drawn lines a frame.
    EXPECT_NEAR(took / kSeconds, c.seconds, 0.05);
    std::array<uint8_t, 768> full = reference_palette();
    for (int i = 0; i < 768; i++)
      ASSERT_EQ(after[i], full[i] * c.end_level / 256) << "byte " << i;
  }
}

// A screen whose column x shows palette entry x: while one brightness call
// runs, each drawn line shows one more entry at its new value than the line
// above it.
TEST_F(FadeTest, EntriesChangeOnePerDrawnScanLine) {
  static emu::Time from, to;
  Run([] {
    fieldvga::field_mode_on();
    // The fields stop swapping, so no handler holds up the fade.
    fieldvga::restore_timer();
    // A shadow of one grey makes every entry's change visible.
    for (uint8_t& v : fieldvga::state.palette_shadow) v = 63;
    fieldvga::set_brightness(0);
    for (uint16_t plane = 0; plane < 4; plane++) {
      pc::outw(0x3C4, (uint16_t)((1 << plane) << 8 | 0x02));
      for (uint16_t y = 0; y < 400; y++)
        for (uint16_t k = 0; k < 80; k++) {
          uint8_t entry = (uint8_t)(4 * k + plane);  // column x = 4k + plane
          pc::pokew(0xA000, (uint16_t)(160 * y + 2 * k),
                    (uint16_t)(entry | entry << 8));
        }
    }
    fixture->keep_rgb = true;
    from = now();
    fieldvga::set_brightness(255);
    to = now();
    IdleUntil(now() + 2 * kFrame);
    fixture->keep_rgb = false;
  });

  // Lines where some but not all of the 256 entries are new.
  int lines_checked = 0, total_new_max = 0;
  for (const Shown& f : frames) {
    if (f.rgb.empty() || f.start + kFrame < from || f.start > to) continue;
    ASSERT_EQ(f.rgb.size(), 320u * 400 * 3);
    int previous = -1;
    for (int y = 0; y < 400; y++) {
      int fresh = 0;
      for (int x = 0; x < 256; x++) fresh += f.rgb[3 * (320 * y + x)] == 62;
      if (previous > 0 && previous < 256 && fresh > 0) {
        EXPECT_EQ(fresh, previous + 1) << "frame " << f.number << " line " << y;
        lines_checked++;
      }
      previous = fresh;
      if (fresh > total_new_max) total_new_max = fresh;
    }
  }
  EXPECT_GT(lines_checked, 200);
  EXPECT_EQ(total_new_max, 256);
}

}  // namespace
}  // namespace hbtest
