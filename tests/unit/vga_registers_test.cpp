// Register files, the attribute flip-flop, the DAC and port decoding.
#include "tests/unit/vga_fixture.h"

namespace vgatest {
namespace {

TEST_F(VgaTest, ModeTablesReadBackThroughThePorts) {
  for (const ModeTable* m : {&kMode03, &kMode12, &kMode13}) {
    set_mode(*m);
    EXPECT_EQ(in(kMiscRead), m->misc);
    for (int i = 0; i < 5; i++) {
      out(kSeqIndex, (uint8_t)i);
      EXPECT_EQ(in(kSeqData), m->seq[i]) << "SEQ " << i;
    }
    for (int i = 0; i < 25; i++)
      EXPECT_EQ(crtc_read((uint8_t)i), m->crtc[i]) << "CRTC " << i;
    for (int i = 0; i < 9; i++) {
      out(kGcIndex, (uint8_t)i);
      EXPECT_EQ(in(kGcData), m->gc[i]) << "GC " << i;
    }
    for (int i = 0; i < 21; i++) {
      in(kStatus1);
      out(kAc, (uint8_t)(0x20 | i));
      EXPECT_EQ(in(kAcRead), m->ac[i]) << "AC " << i;
    }
  }
}

// Bits that do not exist read back as 0.
TEST_F(VgaTest, WriteMasks) {
  struct Case {
    uint16_t index_port;
    uint8_t index;
    uint8_t reads_back;  // after a write of FFh
  };
  const Case cases[] = {
      {kSeqIndex, 0x00, 0x03}, {kSeqIndex, 0x01, 0x3D},
      {kSeqIndex, 0x02, 0x0F}, {kSeqIndex, 0x03, 0x3F},
      {kSeqIndex, 0x04, 0x0E}, {kGcIndex, 0x00, 0x0F},
      {kGcIndex, 0x03, 0x1F},  {kGcIndex, 0x04, 0x03},
      {kGcIndex, 0x05, 0x7B},  {kGcIndex, 0x06, 0x0F},
      {kGcIndex, 0x08, 0xFF},  {kCrtcIndex, 0x08, 0x7F},
      {kCrtcIndex, 0x0A, 0x3F}, {kCrtcIndex, 0x14, 0x7F},
      {kCrtcIndex, 0x17, 0xEF}, {kCrtcIndex, 0x18, 0xFF},
  };
  for (const Case& c : cases) {
    out(c.index_port, c.index);
    out((uint16_t)(c.index_port + 1), 0xFF);
    out(c.index_port, c.index);
    EXPECT_EQ(in((uint16_t)(c.index_port + 1)), c.reads_back)
        << std::hex << c.index_port << " " << int(c.index);
  }
  // The index registers keep only their index bits.
  out(kSeqIndex, 0xFF);
  EXPECT_EQ(in(kSeqIndex), 0x07);
  out(kGcIndex, 0xFF);
  EXPECT_EQ(in(kGcIndex), 0x0F);
  out(kCrtcIndex, 0xFF);
  EXPECT_EQ(in(kCrtcIndex), 0x1F);
  // Indices past the last register hold nothing.
  EXPECT_EQ(in(kCrtcData), 0xFF);
}

TEST_F(VgaTest, Cr11ProtectsCr00ToCr07ButTheLineCompareBit) {
  set_mode(kMode13);  // leaves CR11 = 8Eh, protection on
  crtc(0x00, 0x12);
  crtc(0x06, 0x34);
  crtc(0x07, 0x00);   // only bit 4 may change
  EXPECT_EQ(vga.crtc_reg(0x00), 0x5F);
  EXPECT_EQ(vga.crtc_reg(0x06), 0xBF);
  EXPECT_EQ(vga.crtc_reg(0x07), 0x0F);
  crtc(0x07, 0xFF);
  EXPECT_EQ(vga.crtc_reg(0x07), 0x1F);
  crtc(0x08, 0x05);   // above CR07: not protected
  EXPECT_EQ(vga.crtc_reg(0x08), 0x05);
  crtc(0x11, 0x0E);   // protection off
  crtc(0x00, 0x12);
  EXPECT_EQ(vga.crtc_reg(0x00), 0x12);
}

TEST_F(VgaTest, AttributeFlipFlop) {
  in(kStatus1);
  EXPECT_TRUE(vga.ac_expects_index());
  out(kAc, 0x12);  // index 12h, palette address source 0
  EXPECT_FALSE(vga.ac_expects_index());
  EXPECT_EQ(in(kAc), 0x12);
  out(kAc, 0xFF);
  EXPECT_TRUE(vga.ac_expects_index());
  EXPECT_EQ(vga.ac_reg(0x12), 0x3F);
  // A read of the data does not move the flip-flop; a read of Input
  // Status 1 always brings it back to the index.
  out(kAc, 0x30);
  EXPECT_EQ(in(kAcRead), 0x00);
  EXPECT_FALSE(vga.ac_expects_index());
  in(kStatus1);
  EXPECT_TRUE(vga.ac_expects_index());
  out(kAc, 0x10);
  out(kAc, 0x41);
  EXPECT_EQ(vga.ac_reg(0x10), 0x41);
  EXPECT_EQ(in(kAc), 0x10);
}

// After a BIOS mode set the flip-flop waits for data: 30h, 61h without a
// read of Input Status 1 lands in palette register 0 and the index, and
// the display stays enabled with the mode's own Mode Control.
TEST_F(VgaTest, AttributeWritesAfterTheModeSetWithAndWithoutStatusRead) {
  set_mode(kMode13);
  EXPECT_FALSE(vga.ac_expects_index());
  out(kAc, 0x30);
  out(kAc, 0x61);
  EXPECT_EQ(vga.ac_reg(0x00), 0x30);
  EXPECT_EQ(vga.ac_reg(0x10), 0x41);
  EXPECT_EQ(in(kAc), 0x21);  // palette address source on: display enabled

  set_mode(kMode13);
  in(kStatus1);
  out(kAc, 0x30);
  out(kAc, 0x61);
  EXPECT_EQ(vga.ac_reg(0x00), 0x00);
  EXPECT_EQ(vga.ac_reg(0x10), 0x61);
}

TEST_F(VgaTest, DacWriteAndReadCycles) {
  out(kDacWrite, 0xFE);
  EXPECT_EQ(in(kDacRead), 0x00);  // DAC state: writing
  const uint8_t bytes[] = {0xFF, 0x40, 0x01, 10, 20, 30, 1, 2, 3};
  for (uint8_t b : bytes) out(kDacData, b);
  uint8_t rgb[3];
  vga.dac_entry(0xFE, rgb);
  EXPECT_EQ(rgb[0], 0x3F);  // six bits a value
  EXPECT_EQ(rgb[1], 0x00);
  EXPECT_EQ(rgb[2], 0x01);
  vga.dac_entry(0xFF, rgb);
  EXPECT_EQ(rgb[0], 10);
  EXPECT_EQ(rgb[2], 30);
  vga.dac_entry(0x00, rgb);  // the index wraps from 255 to 0
  EXPECT_EQ(rgb[1], 2);
  EXPECT_EQ(in(kDacWrite), 0x01);

  // An entry changes only when its third byte arrives.
  out(kDacWrite, 0x05);
  out(kDacData, 7);
  out(kDacData, 8);
  vga.dac_entry(0x05, rgb);
  EXPECT_EQ(rgb[0], 0);
  out(kDacData, 9);
  vga.dac_entry(0x05, rgb);
  EXPECT_EQ(rgb[0], 7);

  out(kDacRead, 0xFF);
  EXPECT_EQ(in(kDacRead), 0x03);  // DAC state: reading
  const uint8_t expect[] = {10, 20, 30, 1, 2, 3};
  for (uint8_t e : expect) EXPECT_EQ(in(kDacData), e);

  EXPECT_EQ(in(kPixelMask), 0xFF);
  out(kPixelMask, 0x0F);
  EXPECT_EQ(in(kPixelMask), 0x0F);
}

// The CRTC and Input Status 1 follow the I/O address select.
TEST_F(VgaTest, CrtcAddressFollowsMiscOutputBit0) {
  out(kMisc, 0x62);  // mono addresses
  out(0x3B4, 0x13);
  out(0x3B5, 0x28);
  EXPECT_EQ(vga.crtc_reg(0x13), 0x28);
  EXPECT_EQ(in(kCrtcData), 0xFF);
  out(kCrtcIndex, 0x13);
  out(kCrtcData, 0x77);  // not decoded
  EXPECT_EQ(vga.crtc_reg(0x13), 0x28);
  out(kAc, 0x00);
  EXPECT_EQ(in(kStatus1), 0xFF);
  EXPECT_FALSE(vga.ac_expects_index());
  in(0x3BA);
  EXPECT_TRUE(vga.ac_expects_index());

  out(kMisc, 0x63);
  EXPECT_EQ(in(kMiscRead), 0x63);
  EXPECT_EQ(crtc_read(0x13), 0x28);
  EXPECT_EQ(in(0x3B5), 0xFF);
  for (uint16_t p : {0x3B4, 0x3BA, 0x3C0, 0x3CF, 0x3D4, 0x3DA})
    EXPECT_TRUE(vga.claims_port(p)) << std::hex << p;
  for (uint16_t p : {0x3B3, 0x3BB, 0x3BF, 0x3D3, 0x3DB, 0x3E0})
    EXPECT_FALSE(vga.claims_port(p)) << std::hex << p;
}

}  // namespace
}  // namespace vgatest
