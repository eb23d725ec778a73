// Colour pairs in the planes, and page alternation against the beam.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "dualpage/dualpage.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

class DualPagePlotTest : public MachineFixture {};

std::vector<uint8_t> planes[4];
uint8_t map_mask_after;

void SnapshotPlanes() {
  for (int p = 0; p < 4; p++)
    planes[p].assign(emu::current->vga.plane(p),
                     emu::current->vga.plane(p) + 65536);
  map_mask_after = emu::current->vga.seq_reg(0x02);
}

void StartDualMode() {
  rt::SystemInit();
  crt::CrtInit();
  dualpage::DualPageInit();
  dualpage::SetDualMode();
}

uint8_t Red(int x, int y) { return (uint8_t)((x * 7 + y) & 15); }
uint8_t Green(int x, int y) { return (uint8_t)((x + 3 * y) & 15); }
uint8_t Blue(int x, int y) { return (uint8_t)((x / 3 + y) % 15); }

void PlotWholeScreen() {
  StartDualMode();
  for (uint16_t y = 0; y < 200; y++)
    for (uint16_t x = 0; x < 320; x++)
      dualpage::PlotPair(x, y, Red(x, y), Green(x, y), Blue(x, y));
  SnapshotPlanes();
  rt::Halt(0);
}

TEST_F(DualPagePlotTest, PlotPairPutsEachMemberInItsPageByParity) {
  emu::RunResult r = Run(PlotWholeScreen);
  ASSERT_EQ(r.exit_code, 0);
  int wrong = 0;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t red_blue = (uint8_t)(16 * Blue(x, y) + Red(x, y));
      uint8_t green = (uint8_t)(240 + Green(x, y));
      bool even = (x + y) % 2 == 0;
      const std::vector<uint8_t>& plane = planes[x % 4];
      int o = 80 * y + x / 4;
      uint8_t page0 = plane[0x0000 + o], page1 = plane[0x4000 + o];
      if (page0 != (even ? red_blue : green) ||
          page1 != (even ? green : red_blue)) {
        if (++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << "," << y << "): page 0 " << +page0
                        << ", page 1 " << +page1;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // The unshown tails of the page slots stay black.
  for (int p = 0; p < 4; p++)
    for (int o = 16000; o < 16384; o++) {
      ASSERT_EQ(planes[p][o], 0) << "plane " << p << " offset " << o;
      ASSERT_EQ(planes[p][0x4000 + o], 0) << "plane " << p << " offset " << o;
    }
  EXPECT_EQ(map_mask_after, 0x08);  // left at the last pixel's plane
}

// Levels outside their ranges wrap into other entries, never an error.
void PlotOutOfRange() {
  StartDualMode();
  dualpage::PlotPair(0, 0, 3, 0, 15);  // blue 15: the green ramp's 243
  dualpage::PlotPair(4, 0, 0, 16, 0);  // green 16: entry 0
  SnapshotPlanes();
  rt::Halt(0);
}

TEST_F(DualPagePlotTest, PlotPairLevelsOutOfRangeWrap) {
  emu::RunResult r = Run(PlotOutOfRange);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(planes[0][0x0000], 243);
  EXPECT_EQ(planes[0][0x4000], 240);
  EXPECT_EQ(planes[0][0x0001], 0);
  EXPECT_EQ(planes[0][0x4001], 0);
}

// --- FlipPage ---

constexpr int kFlips = 8;
std::vector<emu::Time> returns;

void FlipBackToBack() {
  StartDualMode();
  program_harness::fixture->tracing = true;
  for (int i = 0; i < kFlips; i++) {
    dualpage::FlipPage();
    returns.push_back(emu::current->now());
  }
  program_harness::fixture->tracing = false;
  rt::Halt(0);
}

TEST_F(DualPagePlotTest, FlipPageAlternatesOncePerFrameAtTheRetrace) {
  returns.clear();
  struct Shown {
    emu::Time start;
    uint16_t start_address;
  };
  std::vector<Shown> frames;
  m.vga.set_frame_sink([&frames](const emu::Frame& f) {
    frames.push_back(Shown{f.start, f.start_address});
  });

  emu::RunResult r = Run(FlipBackToBack);
  ASSERT_EQ(r.exit_code, 0);
  ASSERT_EQ(returns.size(), (size_t)kFlips);

  // What the program saw of the retrace, and when it wrote the start.
  struct Poll {
    emu::Time at;
    bool retrace;
  };
  std::vector<Poll> polls;
  std::vector<emu::Time> high, low;
  for (const program_harness::PortCycle& c : trace) {
    if (c.port == 0x3DA && !c.out) polls.push_back(Poll{c.at, (c.value & 8) != 0});
    if (c.port == 0x3D4 && c.out && c.value == 0x0C) high.push_back(c.at);
    if (c.port == 0x3D4 && c.out && c.value == 0x0D) low.push_back(c.at);
  }
  auto last_poll_before = [&polls](emu::Time t) {
    size_t i = 0;
    while (i < polls.size() && polls[i].at < t) i++;
    return i;  // index after the last poll before t
  };
  ASSERT_EQ(high.size(), (size_t)kFlips);
  ASSERT_EQ(low.size(), (size_t)kFlips);

  double frame = emu::kSecond / m.vga.frame_rate();
  for (int i = 0; i < kFlips; i++) {
    // Returns on the first poll that sees the retrace.
    size_t n = last_poll_before(returns[i]);
    ASSERT_GE(n, 2u);
    EXPECT_TRUE(polls[n - 1].retrace) << "flip " << i;
    EXPECT_FALSE(polls[n - 2].retrace) << "flip " << i;
    // The start address is written once, after the retrace has ended, and a
    // retrace start lies between any two writes: never two in one retrace.
    size_t w = last_poll_before(high[i]);
    ASSERT_GE(w, 1u);
    EXPECT_FALSE(polls[w - 1].retrace) << "flip " << i;
    EXPECT_LT(high[i], low[i]);
    EXPECT_LT(low[i], returns[i]);
    if (i > 0) {
      EXPECT_LT(returns[i - 1], high[i]) << "flip " << i;
      // Back to back, a call lasts one frame.
      EXPECT_NEAR((double)(returns[i] - returns[i - 1]), frame,
                  10.0 * emu::kMicrosecond)
          << "flip " << i;
    }
  }

  // The first flip shows page 1, then pages 0 and 1 take turns, frame by
  // frame.
  int checked = 0;
  for (const Shown& f : frames) {
    for (int i = 0; i + 1 < kFlips; i++) {
      if (f.start > returns[i] && f.start < returns[i + 1]) {
        EXPECT_EQ(f.start_address, i % 2 == 0 ? 0x4000 : 0x0000)
            << "frame after flip " << i;
        checked++;
      }
    }
  }
  EXPECT_EQ(checked, kFlips - 1);
}

}  // namespace
