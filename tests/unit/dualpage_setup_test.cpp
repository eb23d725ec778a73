// The two-page unit's tables, its mode set-up with the exact register
// traffic, and the text mode it brings back at exit.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "dualpage/dualpage.h"
#include "runtime/checks.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::PortCycle;
using program_harness::MachineFixture;

class DualPageSetupTest : public MachineFixture {};

// The level ramps as the palette is meant to hold them.
const uint8_t kRedGreenLevels[16] = {0,  4,  8,  12, 16, 21, 25, 29,
                                     33, 37, 42, 46, 50, 54, 58, 63};
const uint8_t kBlueLevels[15] = {0,  4,  9,  13, 18, 22, 27, 31,
                                 36, 40, 45, 49, 54, 58, 63};

TEST(DualPageTables, StartRegsAndPaletteTable) {
  dualpage::state = dualpage::State();
  dualpage::BuildTables();

  const uint16_t high[4] = {0x000C, 0x400C, 0x800C, 0xC00C};
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(dualpage::state.StartRegs[p].StartHigh, high[p]) << p;
    EXPECT_EQ(dualpage::state.StartRegs[p].StartLow, 0x000D) << p;
  }
  for (int n = 0; n < 256; n++) {
    const uint8_t* e = dualpage::state.PaletteTable[n];
    uint8_t expect[3] = {0, 0, 0};
    if (n < 240) {
      expect[0] = kRedGreenLevels[n % 16];
      expect[2] = kBlueLevels[n / 16];
    } else {
      expect[1] = kRedGreenLevels[n - 240];
    }
    EXPECT_EQ(memcmp(e, expect, 3), 0)
        << "entry " << n << ": " << +e[0] << "," << +e[1] << "," << +e[2];
  }
}

// --- SetDualMode on the machine ---

struct Snapshot {
  uint8_t seq[5], gc[9], crtc[0x19], attr_mode_control;
  bool ac_expects_index;
  uint8_t dac[256][3];
  std::vector<uint8_t> planes[4];
};
Snapshot after_set;

void TakeSnapshot(Snapshot& s) {
  emu::Vga& v = emu::current->vga;
  for (int i = 0; i < 5; i++) s.seq[i] = v.seq_reg(i);
  for (int i = 0; i < 9; i++) s.gc[i] = v.gc_reg(i);
  for (int i = 0; i < 0x19; i++) s.crtc[i] = v.crtc_reg(i);
  s.attr_mode_control = v.ac_reg(0x10);
  s.ac_expects_index = v.ac_expects_index();
  for (int i = 0; i < 256; i++) v.dac_entry(i, s.dac[i]);
  for (int p = 0; p < 4; p++) s.planes[p].assign(v.plane(p), v.plane(p) + 65536);
}

// Leaves a different garbage byte pattern in every plane, through the
// planar mode 12h with its memory kept.
void FillPlanesWithGarbage() {
  pc::Regs r = {};
  r.ax = 0x0092;
  pc::intcall(0x10, r);
  for (int p = 0; p < 4; p++) {
    pc::outw(0x3C4, (uint16_t)(((1u << p) << 8) | 0x02));
    pc::fillw(0xA000, 0, (uint16_t)(0x5A00 + 0x11 * (p + 1)), 0x8000);
  }
}

void SetModeProgram() {
  MachineFixture::HookVideo();
  rt::SystemInit();
  crt::CrtInit();
  dualpage::DualPageInit();
  FillPlanesWithGarbage();
  program_harness::fixture->mode_sets.clear();
  program_harness::fixture->tracing = true;
  dualpage::SetDualMode();
  program_harness::fixture->tracing = false;
  TakeSnapshot(after_set);
  rt::Halt(0);
}

TEST_F(DualPageSetupTest, SetDualModeProgramsTheFourPageModeInOrder) {
  emu::RunResult r = Run(SetModeProgram);
  ASSERT_EQ(r.exit_code, 0);

  // Mode sets: 12h to clear all planes, 13h for the timing; 03h at exit.
  EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03}));

  // The program's own port cycles, in order; reads give mode 13h's values.
  struct Cycle {
    uint16_t port;
    int value;  // -1: any
    bool out;
  };
  std::vector<Cycle> expect = {
      {0x3CE, 0x05, true}, {0x3CF, 0x40, false}, {0x3CF, 0x40, true},
      {0x3CE, 0x06, true}, {0x3CF, 0x05, false}, {0x3CF, 0x05, true},
      {0x3C4, 0x04, true}, {0x3C5, 0x0E, false}, {0x3C5, 0x06, true},
      {0x3D4, 0x14, true}, {0x3D5, 0x40, false}, {0x3D5, 0x04, true},
      {0x3D4, 0x17, true}, {0x3D5, 0xA3, false}, {0x3D5, 0xE3, true},
      {0x3D4, 0x18, true}, {0x3D5, 0x42, true},
      {0x3D4, 0x07, true}, {0x3D5, 0x1F, false}, {0x3D5, 0x1F, true},
      {0x3D4, 0x09, true}, {0x3D5, 0x41, false}, {0x3D5, 0x41, true},
      {0x3DA, -1, false},  {0x3C0, 0x30, true},  {0x3C0, 0x61, true},
      {0x3C8, 0x00, true},
  };
  for (int n = 0; n < 256; n++)
    for (int c = 0; c < 3; c++)
      expect.push_back({0x3C9, dualpage::state.PaletteTable[n][c], true});
  ASSERT_EQ(trace.size(), expect.size());
  for (size_t i = 0; i < expect.size(); i++) {
    EXPECT_EQ(trace[i].port, expect[i].port) << "cycle " << i;
    EXPECT_EQ(trace[i].out, expect[i].out) << "cycle " << i;
    if (expect[i].value >= 0) {
      EXPECT_EQ(trace[i].value, expect[i].value) << "cycle " << i;
    }
  }
  // The line compare goes out as one 16-bit write.
  EXPECT_EQ(trace[15].at, trace[16].at);

  const Snapshot& s = after_set;
  EXPECT_EQ(s.seq[0x04], 0x06);   // Memory Mode: chain 4 off, odd/even off
  EXPECT_EQ(s.gc[0x05], 0x40);    // Graphics Mode
  EXPECT_EQ(s.gc[0x06], 0x05);    // Miscellaneous
  EXPECT_EQ(s.crtc[0x14], 0x04);  // Underline Location: no double words
  EXPECT_EQ(s.crtc[0x17], 0xE3);  // Mode Control: byte addressing
  EXPECT_EQ(s.crtc[0x18], 0x42);  // Line Compare
  EXPECT_EQ(s.crtc[0x07], 0x1F);  // Overflow: line compare bit 8
  EXPECT_EQ(s.crtc[0x09], 0x41);  // Maximum Scan Line
  EXPECT_EQ(s.crtc[0x0C], 0x00);  // Start Address: page 0
  EXPECT_EQ(s.crtc[0x0D], 0x00);
  EXPECT_EQ(s.attr_mode_control, 0x61);
  EXPECT_TRUE(s.ac_expects_index);
  EXPECT_TRUE(dualpage::state.GraphicsOn);
  for (int n = 0; n < 256; n++)
    EXPECT_EQ(memcmp(s.dac[n], dualpage::state.PaletteTable[n], 3), 0)
        << "DAC entry " << n;
  // Pages 0 and 1 are black in every plane, whatever was there before.
  for (int p = 0; p < 4; p++) {
    size_t nonzero = 0;
    for (size_t o = 0; o < 0x8000; o++) nonzero += s.planes[p][o] != 0;
    EXPECT_EQ(nonzero, 0u) << "plane " << p;
  }
}

// --- DualPageExit ---

// An exit procedure installed before the unit's: it must run after
// DualPageExit, and sees what that left.
rt::ExitProcedure before_unit;
size_t mode_sets_seen_by_earlier_exit;
bool earlier_exit_ran;

void EarlierExit() {
  earlier_exit_ran = true;
  mode_sets_seen_by_earlier_exit = program_harness::fixture->mode_sets.size();
  rt::state.ExitProc = before_unit;
}

void StartUp() {
  MachineFixture::HookVideo();
  rt::SystemInit();
  crt::CrtInit();
  before_unit = rt::state.ExitProc;
  rt::state.ExitProc = EarlierExit;
  dualpage::DualPageInit();
}

void EndsBeforeSetDualMode() {
  StartUp();
  rt::Halt(0);
}

volatile int32_t bad_index = 4;

void FailsInGraphicsMode() {
  StartUp();
  dualpage::SetDualMode();
  rt::RangeCheck(bad_index, 0, 3);
  rt::Halt(0);
}

TEST_F(DualPageSetupTest, ProgramEndingBeforeSetDualModeLeavesTheModeAlone) {
  earlier_exit_ran = false;
  emu::RunResult r = Run(EndsBeforeSetDualMode);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(mode_sets.empty());
  EXPECT_TRUE(earlier_exit_ran);
  EXPECT_EQ(rt::state.ExitProc, nullptr);
}

TEST_F(DualPageSetupTest, RunTimeErrorInGraphicsModeIsReportedOnTheTextScreen) {
  earlier_exit_ran = false;
  emu::RunResult r = Run(FailsInGraphicsMode);
  EXPECT_EQ(r.exit_code, 201);
  EXPECT_EQ(mode_sets, (std::vector<uint8_t>{0x12, 0x13, 0x03}));
  EXPECT_TRUE(earlier_exit_ran);
  EXPECT_EQ(mode_sets_seen_by_earlier_exit, 3u);  // after DualPageExit's
  EXPECT_FALSE(m.vga.graphics_mode());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind("Runtime error 201 at ", 0), 0u) << rows[0];
}

}  // namespace
