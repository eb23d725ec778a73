// Beam timing from the CRTC and the clock: frame rates, Input Status 1
// against the beam, the start address latch and re-anchoring.
#include <math.h>

#include "tests/unit/vga_fixture.h"

namespace vgatest {
namespace {

using emu::Time;

constexpr uint64_t kHz25 = 25175000;
constexpr uint32_t kDots = 800;  // a mode 13h line
// Half a dot at 25.175 MHz: keeps a sample clear of a dot edge.
constexpr Time kHalfDot = emu::kSecond / kHz25 / 2;

Time at(Time frame_start, uint32_t line, uint32_t dot) {
  return frame_start + emu::time_of_cycle((uint64_t)line * kDots + dot, kHz25) +
         kHalfDot;
}

TEST_F(VgaTest, FrameRatesFromTheModeTables) {
  struct Case {
    const ModeTable* mode;
    double hz;
  };
  const Case cases[] = {{&kMode13, 70.086}, {&kMode03, 70.087},
                        {&kMode12, 59.940}};
  for (const Case& c : cases) {
    set_mode(*c.mode);
    EXPECT_NEAR(vga.frame_rate(), c.hz, 0.01);
    // The frames handed out keep that pace.
    next_frame();
    Time first = frames.back().start;
    for (int i = 0; i < 70; i++) next_frame();
    double measured = 70.0 * emu::kSecond / (double)(frames.back().start - first);
    EXPECT_NEAR(measured, c.hz, 0.01);
  }
}

TEST_F(VgaTest, InputStatus1FollowsTheBeam) {
  set_mode(kMode13);
  next_frame();
  Time top = next_frame().start;  // a frame wholly in mode 13h
  struct Case {
    uint32_t line, dot;
    uint8_t status;
  };
  // 640 of 800 dots and 400 of 449 lines are shown; retrace lines 412-413.
  const Case cases[] = {
      {0, 0, 0x00},     {0, 638, 0x00},   {0, 640, 0x01},   {0, 799, 0x01},
      {1, 0, 0x00},     {200, 320, 0x00}, {399, 639, 0x00}, {399, 640, 0x01},
      {400, 0, 0x01},   {411, 799, 0x01}, {412, 0, 0x09},   {413, 300, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01},   {448, 799, 0x01},
  };
  // Sampled in the frame after the one just finished.
  for (const Case& c : cases) {
    t = at(top, 449 + c.line, c.dot);
    EXPECT_EQ(vga.in(kStatus1, t), c.status) << c.line << ":" << c.dot;
    EXPECT_EQ(vga.in_vertical_retrace(t), (c.status & 8) != 0);
  }
  EXPECT_NEAR((double)(frames.back().start - top),
              449.0 * kDots * emu::kSecond / kHz25, 2.0);
}

// A frame ends when the beam reaches the vertical display end.
TEST_F(VgaTest, FramesEndAtTheVerticalDisplayEnd) {
  set_mode(kMode12);
  next_frame();
  Time top = next_frame().start;
  Time end = vga.next_frame_end(t);
  uint64_t n = vga.frames_finished();
  EXPECT_NEAR((double)(end - top),
              (525.0 + 480.0) * kDots * emu::kSecond / kHz25, 2.0);
  vga.sync(end - 1);
  EXPECT_EQ(vga.frames_finished(), n);
  vga.sync(end);
  EXPECT_EQ(vga.frames_finished(), n + 1);
  EXPECT_EQ(frames.back().number, frames[frames.size() - 2].number + 1);
  EXPECT_GT(vga.next_frame_end(end), end);
}

// The start address counts from the start of the vertical retrace on, for
// the frame after it.
TEST_F(VgaTest, StartAddressIsLatchedAtRetraceStart) {
  four_page_mode();
  Time top = next_frame().start;
  run_to(at(top, 405, 0));  // after the display end, before the retrace
  start_address(0x4000);
  Time top1 = next_frame().start;
  EXPECT_EQ(frames.back().start_address, 0x4000);
  run_to(at(top1, 413, 0));  // in the retrace: too late for the next frame
  start_address(0x8000);
  EXPECT_EQ(next_frame().start_address, 0x4000);
  EXPECT_EQ(next_frame().start_address, 0x8000);
}

// A clock change in mid-frame keeps the beam where it is: the rest of the
// frame runs at the new clock.
TEST_F(VgaTest, ClockChangeReanchorsTheBeam) {
  set_mode(kMode13);
  next_frame();
  Time top = next_frame().start;
  Time tc = at(top, 449 + 100, 300);
  Time before = vga.next_frame_end(tc) - tc;
  vga.out(kMisc, 0x67, tc);  // 28.322 MHz
  Time after = vga.next_frame_end(tc) - tc;
  EXPECT_NEAR((double)after, (double)before * 25175000.0 / 28322000.0, 100e3);
  EXPECT_NEAR(vga.frame_rate(), 28322000.0 / (800.0 * 449.0), 0.01);
  // Halving the dot clock halves the rate.
  seq(0x01, 0x09);
  EXPECT_NEAR(vga.frame_rate(), 14161000.0 / (800.0 * 449.0), 0.01);
}

}  // namespace
}  // namespace vgatest
