// A bare VGA driven through its ports with explicit times, and the standard
// register values of modes 03h, 12h and 13h.
#ifndef TESTS_UNIT_VGA_FIXTURE_H
#define TESTS_UNIT_VGA_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "emu/clock.h"
#include "emu/frame.h"
#include "emu/vga.h"

namespace vgatest {

struct ModeTable {
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t ac[21];
};

inline const ModeTable kMode13 = {
    0x63,
    {0x03, 0x01, 0x0F, 0x00, 0x0E},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3,
     0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
     0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
};

inline const ModeTable kMode03 = {
    0x67,
    {0x03, 0x00, 0x03, 0x00, 0x02},
    {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E,
     0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3,
     0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
     0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
};

inline const ModeTable kMode12 = {
    0xE3,
    {0x03, 0x01, 0x0F, 0x00, 0x06},
    {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00,
     0x00, 0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3,
     0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
     0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
};

// Ports, as the programs use them.
constexpr uint16_t kAc = 0x3C0, kAcRead = 0x3C1, kMisc = 0x3C2,
                   kSeqIndex = 0x3C4, kSeqData = 0x3C5, kPixelMask = 0x3C6,
                   kDacRead = 0x3C7, kDacWrite = 0x3C8, kDacData = 0x3C9,
                   kMiscRead = 0x3CC, kGcIndex = 0x3CE, kGcData = 0x3CF,
                   kCrtcIndex = 0x3D4, kCrtcData = 0x3D5, kStatus1 = 0x3DA;

// Programs a mode through `p`'s ports as the BIOS does, ending with the
// display enabled and the attribute flip-flop in its data state. `p` has
// out(), seq(), crtc(), gc() and read_status() (a read of Input Status 1).
template <class Ports>
void program_mode(Ports& p, const ModeTable& m) {
  p.seq(0x00, 0x01);
  p.out(kMisc, m.misc);
  for (int i = 1; i < 5; i++) p.seq((uint8_t)i, m.seq[i]);
  p.seq(0x00, 0x03);
  p.crtc(0x11, m.crtc[0x11] & 0x7F);
  for (int i = 0; i < 25; i++) p.crtc((uint8_t)i, m.crtc[i]);
  for (int i = 0; i < 9; i++) p.gc((uint8_t)i, m.gc[i]);
  p.read_status();
  for (int i = 0; i < 21; i++) {
    p.out(kAc, (uint8_t)i);
    p.out(kAc, m.ac[i]);
  }
  p.out(kAc, 0x20);
}

class VgaTest : public ::testing::Test {
 protected:
  emu::Vga vga;
  emu::Time t = 0;
  std::vector<emu::Frame> frames;

  void SetUp() override {
    vga.set_frame_sink([this](const emu::Frame& f) { frames.push_back(f); });
    out(kMisc, 0x63);  // colour addresses: CRTC at 3D4h, status at 3DAh
  }

  // Each port cycle costs a bus cycle, as on the machine.
  void out(uint16_t port, uint8_t v) {
    vga.out(port, v, t);
    t += emu::kIoCost;
  }
  uint8_t in(uint16_t port) {
    uint8_t v = vga.in(port, t);
    t += emu::kIoCost;
    return v;
  }
  void seq(uint8_t i, uint8_t v) { out(kSeqIndex, i); out(kSeqData, v); }
  void crtc(uint8_t i, uint8_t v) { out(kCrtcIndex, i); out(kCrtcData, v); }
  void gc(uint8_t i, uint8_t v) { out(kGcIndex, i); out(kGcData, v); }
  uint8_t crtc_read(uint8_t i) { out(kCrtcIndex, i); return in(kCrtcData); }
  void poke(uint32_t linear, uint8_t v) {
    vga.write(linear, v, t);
    t += emu::kMemCost;
  }
  uint8_t peek(uint32_t linear) {
    uint8_t v = vga.read(linear, t);
    t += emu::kMemCost;
    return v;
  }

  void read_status() { in(kStatus1); }
  void set_mode(const ModeTable& m) { program_mode(*this, m); }
  template <class Ports>
  friend void ::vgatest::program_mode(Ports& p, const ModeTable& m);

  // Every DAC entry gets a colour that names its index.
  void load_index_palette() {
    out(kDacWrite, 0);
    for (int i = 0; i < 256; i++) {
      out(kDacData, (uint8_t)(i & 63));
      out(kDacData, (uint8_t)(i >> 6));
      out(kDacData, 0);
    }
  }
  static int index_of(const emu::Frame& f, int x, int y) {
    const uint8_t* p = &f.rgb[((size_t)y * f.width + x) * 3];
    return p[0] | p[1] << 6;
  }

  // Runs the beam to the end of the next frame.
  const emu::Frame& next_frame() {
    size_t n = frames.size();
    t = vga.next_frame_end(t);
    vga.sync(t);
    EXPECT_EQ(frames.size(), n + 1);
    return frames.back();
  }
  void run_to(emu::Time when) {
    t = when;
    vga.sync(t);
  }

  // Read-modify-write of an indexed register, as the programs do it.
  void modify(uint16_t index_port, uint8_t i, uint8_t clear, uint8_t set) {
    out(index_port, i);
    uint8_t v = in((uint16_t)(index_port + 1));
    out((uint16_t)(index_port + 1), (uint8_t)((v & ~clear) | set));
  }
  // Mode 13h unchained: the Map Mask picks the planes, offsets are linear.
  void unchain() {
    modify(kGcIndex, 0x05, 0x10, 0x00);
    modify(kGcIndex, 0x06, 0x02, 0x00);
    modify(kSeqIndex, 0x04, 0x08, 0x04);
  }
  // 320 x 400, word addressing: start 0000h shows the even bytes, 8000h the
  // odd ones.
  void two_field_mode() {
    set_mode(kMode13);
    unchain();
    modify(kCrtcIndex, 0x09, 0x8F, 0x00);
    modify(kCrtcIndex, 0x14, 0x40, 0x00);
    modify(kCrtcIndex, 0x17, 0x40, 0x00);
  }
  // 320 x 200, byte addressing, four pages of 16 KB in every plane.
  void four_page_mode() {
    set_mode(kMode13);
    unchain();
    modify(kCrtcIndex, 0x14, 0x40, 0x04);
    modify(kCrtcIndex, 0x17, 0x00, 0x40);
    out(kCrtcIndex, 0x18);
    out(kCrtcData, 0x42);
    modify(kCrtcIndex, 0x07, 0x00, 0x10);
    modify(kCrtcIndex, 0x09, 0x20, 0x00);
    in(kStatus1);
    out(kAc, 0x30);
    out(kAc, 0x61);
  }
  void map_mask(uint8_t m) { seq(0x02, m); }
  void start_address(uint16_t a) {
    crtc(0x0C, (uint8_t)(a >> 8));
    crtc(0x0D, (uint8_t)a);
  }
};

}  // namespace vgatest

#endif
