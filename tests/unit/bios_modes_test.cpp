// Video mode sets through int 10h: what the VGA holds afterwards, register
// by register, what the memory clear reaches, and the data area.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "emu/machine.h"
#include "tests/unit/vga_fixture.h"

namespace {

struct ModeCase {
  uint8_t mode;
  const vgatest::ModeTable& regs;  // the standard VGA register values
  uint8_t columns, rows_minus_1, char_height;
};

const ModeCase kCases[] = {
    {0x03, vgatest::kMode03, 80, 24, 16},
    {0x12, vgatest::kMode12, 80, 29, 16},
    {0x13, vgatest::kMode13, 40, 24, 8},
};

uint8_t bda8(emu::Machine& m, uint16_t off) {
  return m.read8(emu::Machine::linear(0x40, off));
}
uint16_t bda16(emu::Machine& m, uint16_t off) {
  return m.read16(emu::Machine::linear(0x40, off));
}

void set_mode(emu::Machine& m, uint8_t mode) {
  pc::Regs r = {};
  r.ah = 0x00;
  r.al = mode;
  m.software_interrupt(0x10, r);
}

// Mode 12h with its memory kept, then every plane filled with `v` through
// the Map Mask, so that a clear has something to clear.
void fill_planes(emu::Machine& m, uint8_t v) {
  set_mode(m, 0x92);
  for (uint32_t i = 0; i < 0x10000; i++) m.write8(0xA0000 + i, v);
  for (int p = 0; p < 4; p++) ASSERT_EQ(v, m.vga.plane(p)[0xFFFF]);
}

class BiosModes : public ::testing::Test {
 protected:
  void SetUp() override { m.power_on(); }
  emu::Machine m;
};

TEST_F(BiosModes, RegisterFilesAsTheStandardTablesAfterEachSet) {
  // Each mode set from each other mode, so no value is left over by chance.
  for (const ModeCase& from : kCases) {
    for (const ModeCase& c : kCases) {
      SCOPED_TRACE(testing::Message() << "mode " << std::hex << (int)from.mode
                                      << " -> " << (int)c.mode);
      set_mode(m, from.mode);
      set_mode(m, c.mode);
      EXPECT_EQ(c.regs.misc, m.vga.misc_output());
      for (int i = 0; i < 5; i++)
        EXPECT_EQ(c.regs.seq[i], m.vga.seq_reg(i)) << "SEQ " << i;
      for (int i = 0; i < 25; i++)
        EXPECT_EQ(c.regs.crtc[i], m.vga.crtc_reg(i)) << "CR " << i;
      for (int i = 0; i < 9; i++)
        EXPECT_EQ(c.regs.gc[i], m.vga.gc_reg(i)) << "GC " << i;
      for (int i = 0; i < 21; i++)
        EXPECT_EQ(c.regs.ac[i], m.vga.ac_reg(i)) << "AC " << i;
      // The display is on and the flip-flop waits for data, as the BIOS
      // leaves it after its final write of 20h.
      EXPECT_FALSE(m.vga.ac_expects_index());

      EXPECT_EQ(c.mode, bda8(m, emu::bda::kVideoMode));
      EXPECT_EQ(c.columns, bda16(m, emu::bda::kColumns));
      EXPECT_EQ(c.rows_minus_1, bda8(m, emu::bda::kRows));
      EXPECT_EQ(c.char_height, bda16(m, emu::bda::kCharHeight));
      EXPECT_EQ(0, bda16(m, emu::bda::kPageStart));
      EXPECT_EQ(0, bda16(m, emu::bda::kCursorPos));
      EXPECT_EQ(0, bda8(m, emu::bda::kActivePage));
      EXPECT_EQ(0x3D4, bda16(m, emu::bda::kCrtcBase));

      pc::Regs r = {};
      r.ah = 0x0F;
      m.software_interrupt(0x10, r);
      EXPECT_EQ(c.mode, r.al);
      EXPECT_EQ(c.columns, r.ah);
      EXPECT_EQ(0, r.bh);
    }
  }
}

TEST_F(BiosModes, PowerOnLeavesTextModeAndTheDataArea) {
  EXPECT_EQ(0x03, bda8(m, emu::bda::kVideoMode));
  EXPECT_EQ(0x67, m.vga.misc_output());
  EXPECT_EQ(0x1E, bda16(m, emu::bda::kKbdHead));
  EXPECT_EQ(0x1E, bda16(m, emu::bda::kKbdTail));
  EXPECT_EQ(0x1E, bda16(m, emu::bda::kKbdBufStart));
  EXPECT_EQ(0x3E, bda16(m, emu::bda::kKbdBufEnd));
  EXPECT_EQ(0x01, bda8(m, emu::bda::kVgaFlags) & 0x01);  // VGA active
  EXPECT_EQ(0x00, bda8(m, emu::bda::kVideoCtl) & 0x80);
}

TEST_F(BiosModes, DefaultPalettes) {
  uint8_t rgb[3];
  auto entry = [&](int i) {
    m.vga.dac_entry((uint8_t)i, rgb);
    return std::vector<int>{rgb[0], rgb[1], rgb[2]};
  };
  typedef std::vector<int> V;

  set_mode(m, 0x13);
  const int ega16[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},
                            {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                            {42, 21, 0},  {42, 42, 42}, {21, 21, 21},
                            {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21},
                            {63, 63, 63}};
  const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24,
                        28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ((V{ega16[i][0], ega16[i][1], ega16[i][2]}), entry(i)) << i;
    EXPECT_EQ((V{grey[i], grey[i], grey[i]}), entry(16 + i)) << 16 + i;
  }
  // The first hue circle starts at blue, passes red and green.
  EXPECT_EQ((V{0, 0, 63}), entry(32));
  EXPECT_EQ((V{63, 0, 0}), entry(40));
  EXPECT_EQ((V{0, 63, 0}), entry(48));
  for (int i = 248; i < 256; i++) EXPECT_EQ((V{0, 0, 0}), entry(i)) << i;
  // Every entry a 6-bit value.
  for (int i = 0; i < 256; i++)
    for (int v : entry(i)) EXPECT_LE(v, 63);

  // Text mode: the 64 EGA colours; the rest keep what mode 13h left.
  V kept = entry(100);
  set_mode(m, 0x03);
  for (int i = 0; i < 64; i++) {
    int r = ((i >> 2) & 1) * 42 + ((i >> 5) & 1) * 21;
    int g = ((i >> 1) & 1) * 42 + ((i >> 4) & 1) * 21;
    int b = (i & 1) * 42 + ((i >> 3) & 1) * 21;
    EXPECT_EQ((V{r, g, b}), entry(i)) << i;
  }
  EXPECT_EQ(kept, entry(100));
}

TEST_F(BiosModes, TextModeClearsSixteenKWordsOfBlanks) {
  fill_planes(m, 0x5A);
  set_mode(m, 0x03);
  const uint8_t* chars = m.vga.plane(0);
  const uint8_t* attrs = m.vga.plane(1);
  for (uint32_t i = 0; i < 0x8000; i += 2) {
    ASSERT_EQ(0x20, chars[i]) << i;
    ASSERT_EQ(0x07, attrs[i]) << i;
  }
}

TEST_F(BiosModes, Mode12hThen13hLeavesTheFirst32KOfEveryPlaneZero) {
  fill_planes(m, 0x5A);
  set_mode(m, 0x12);
  for (int p = 0; p < 4; p++)
    for (uint32_t i = 0; i < 38400; i++)
      ASSERT_EQ(0, m.vga.plane(p)[i]) << "plane " << p << " offset " << i;
  set_mode(m, 0x13);
  for (int p = 0; p < 4; p++)
    for (uint32_t i = 0; i < 32768; i++)
      ASSERT_EQ(0, m.vga.plane(p)[i]) << "plane " << p << " offset " << i;
}

TEST_F(BiosModes, Mode13hAloneClearsOnlyWhatChain4Reaches) {
  fill_planes(m, 0x5A);
  set_mode(m, 0x13);
  for (int p = 0; p < 4; p++)
    for (uint32_t i = 0; i < 0x10000; i++)
      ASSERT_EQ(i % 4 == 0 ? 0 : 0x5A, m.vga.plane(p)[i])
          << "plane " << p << " offset " << i;
}

TEST_F(BiosModes, KeepMemoryBitLeavesMemoryAndIsReported) {
  fill_planes(m, 0x5A);
  set_mode(m, 0x93);
  EXPECT_EQ(0x5A, m.vga.plane(0)[0]);
  EXPECT_EQ(0x13, bda8(m, emu::bda::kVideoMode));
  pc::Regs r = {};
  r.ah = 0x0F;
  m.software_interrupt(0x10, r);
  EXPECT_EQ(0x93, r.al);
  set_mode(m, 0x13);
  r.ah = 0x0F;
  m.software_interrupt(0x10, r);
  EXPECT_EQ(0x13, r.al);
  EXPECT_EQ(0, m.vga.plane(0)[0]);
}

TEST_F(BiosModes, ModeSetTakesItsTimeAndCountsAsAChange) {
  emu::Time before = m.now();
  set_mode(m, 0x13);
  // 64 KB at the display memory's cycle time, and the port traffic.
  EXPECT_GE(m.now() - before, 65536 * emu::kMemCost);
  EXPECT_LT(m.now() - before, 100 * emu::kMillisecond);
  EXPECT_GE(m.vga.last_change(), before);
}

TEST_F(BiosModes, UnknownModeChangesNothing) {
  set_mode(m, 0x13);
  set_mode(m, 0x6A);
  EXPECT_EQ(0x13, bda8(m, emu::bda::kVideoMode));
  EXPECT_EQ(0x63, m.vga.misc_output());
}

}  // namespace
