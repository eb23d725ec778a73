// COLCHART from start to end on the emulated PC.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "colchart/colchart.h"
#include "runtime/crt.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

class ColchartTest : public MachineFixture {};

std::vector<uint8_t> planes_at_text_mode[4];
bool planes_taken;

// The pages as COLCHART leaves them, just before its own text-mode set.
void TakePlanesBeforeTextMode(uint8_t mode) {
  if (planes_taken || mode != 0x03 || !emu::current->vga.graphics_mode())
    return;
  for (int p = 0; p < 4; p++)
    planes_at_text_mode[p].assign(emu::current->vga.plane(p),
                                  emu::current->vga.plane(p) + 65536);
  planes_taken = true;
}

void ColchartWithKeysTypedAhead() {
  MachineFixture::HookVideo();
  MachineFixture::TypeAhead(0x1E61);  // a
  MachineFixture::TypeAhead(0x4800);  // Up: two codes
  MachineFixture::TypeAhead(0x3062);  // b
  colchart::Main();
}

TEST_F(ColchartTest, ColchartDrawsTheChartAndEndsCleanly) {
  planes_taken = false;
  before_mode_set = TakePlanesBeforeTextMode;
  tracing = true;

  emu::RunResult r = Run(ColchartWithKeysTypedAhead);

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 0);
  // Its own text mode 3, then DualPageExit's.
  EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03, 0x03}));
  // The keys waiting when the chart was done: one flip, then all drained.
  int flips = 0;
  for (const program_harness::PortCycle& c : trace)
    flips += c.port == 0x3D4 && c.out && c.value == 0x0C;
  EXPECT_EQ(flips, 1);
  EXPECT_TRUE(KeyBufferEmpty());
  EXPECT_EQ(crt::state.ScanCode, 0);

  ASSERT_TRUE(planes_taken);
  int wrong = 0;
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint8_t red_blue = 0, green = 0;  // black outside the chart
      if (x < 240 && y < 16) {
        red_blue = (uint8_t)x;
        green = (uint8_t)(240 + y);
      }
      bool even = (x + y) % 2 == 0;
      const std::vector<uint8_t>& plane = planes_at_text_mode[x % 4];
      int o = 80 * y + x / 4;
      uint8_t page0 = plane[o], page1 = plane[0x4000 + o];
      if (page0 != (even ? red_blue : green) ||
          page1 != (even ? green : red_blue)) {
        if (++wrong <= 5)
          ADD_FAILURE() << "pixel (" << x << "," << y << "): page 0 " << +page0
                        << ", page 1 " << +page1;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

void ColchartHooked() {
  MachineFixture::HookVideo();
  colchart::Main();
}

TEST_F(ColchartTest, ColchartEndsOnTheAutomaticKeyWhenHeadless) {
  tracing = true;
  emu::RunResult r = Run(ColchartHooked);
  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03, 0x03}));
  EXPECT_TRUE(KeyBufferEmpty());
  // The pages alternated until the key came.
  int flips = 0;
  for (const program_harness::PortCycle& c : trace)
    flips += c.port == 0x3D4 && c.out && c.value == 0x0C;
  EXPECT_GT(flips, 10);
}

TEST_F(ColchartTest, CtrlBreakEndsColchartWith255InTextMode) {
  emu::Key k;
  k.ctrl_break = true;
  m.keys.push(k);
  const uint8_t taken[3] = {0x1B, 0x23, 0x24};
  pc::FarAddr before[3];
  for (int i = 0; i < 3; i++) before[i] = m.vector(taken[i]);

  emu::RunResult r = Run(ColchartHooked);

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 255);
  // No text mode of its own: DualPageExit's brings it back.
  EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03}));
  EXPECT_FALSE(m.vga.graphics_mode());
  EXPECT_TRUE(KeyBufferEmpty());
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(m.vector(taken[i]), before[i]) << "vector " << +taken[i];
}

}  // namespace
