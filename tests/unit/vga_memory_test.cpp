// CPU access to the planes: the memory map, chain 4, odd/even, planar
// through the Map Mask, and the Graphics Controller's data path.
#include "tests/unit/vga_fixture.h"

namespace vgatest {
namespace {

TEST_F(VgaTest, MemoryMapDecodesItsWindow) {
  struct Case {
    uint8_t map;
    uint32_t first, end;
  };
  const Case cases[] = {{0, 0xA0000, 0xC0000}, {1, 0xA0000, 0xB0000},
                        {2, 0xB0000, 0xB8000}, {3, 0xB8000, 0xC0000}};
  for (const Case& c : cases) {
    gc(0x06, (uint8_t)(c.map << 2 | 1));
    EXPECT_FALSE(vga.claims_memory(c.first - 1)) << int(c.map);
    EXPECT_TRUE(vga.claims_memory(c.first)) << int(c.map);
    EXPECT_TRUE(vga.claims_memory(c.end - 1)) << int(c.map);
    EXPECT_FALSE(vga.claims_memory(c.end)) << int(c.map);
  }
  // Outside the window nothing is stored and the bus floats.
  set_mode(kMode13);
  poke(0xB8000, 0x55);
  EXPECT_EQ(vga.plane(0)[0x8000], 0);
  EXPECT_EQ(peek(0xB8000), 0xFF);
}

// Chain 4: plane = address & 3, offset = address & ~3, still gated by the
// Map Mask.
TEST_F(VgaTest, Chain4Addressing) {
  set_mode(kMode13);
  for (uint32_t a = 0; a < 8; a++) poke(0xA0000 + 0x100 + a, (uint8_t)(0x10 + a));
  for (uint32_t a = 0; a < 8; a++) {
    EXPECT_EQ(vga.plane(a & 3)[0x100 + (a & ~3u)], 0x10 + a) << a;
    EXPECT_EQ(peek(0xA0000 + 0x100 + a), 0x10 + a) << a;
  }
  EXPECT_EQ(vga.plane(1)[0x101], 0);  // offsets between stay untouched
  poke(0xAFFFF, 0x99);
  EXPECT_EQ(vga.plane(3)[0xFFFC], 0x99);

  map_mask(0x0D);  // plane 1 off
  poke(0xA0201, 0x77);
  poke(0xA0202, 0x66);
  EXPECT_EQ(vga.plane(1)[0x200], 0);
  EXPECT_EQ(vga.plane(2)[0x200], 0x66);
}

// Text mode: characters in plane 0 and attributes in plane 1, each at the
// even offset of its pair.
TEST_F(VgaTest, OddEvenAddressing) {
  set_mode(kMode03);
  poke(0xB8000 + 2 * 81, 'A');
  poke(0xB8000 + 2 * 81 + 1, 0x1E);
  EXPECT_EQ(vga.plane(0)[162], 'A');
  EXPECT_EQ(vga.plane(1)[162], 0x1E);
  EXPECT_EQ(vga.plane(0)[163], 0);
  EXPECT_EQ(vga.plane(1)[163], 0);
  EXPECT_EQ(vga.plane(2)[162], 0);  // the Map Mask (03h) keeps plane 2 out
  EXPECT_EQ(peek(0xB8000 + 162), 'A');
  EXPECT_EQ(peek(0xB8000 + 163), 0x1E);
}

TEST_F(VgaTest, PlanarAddressingThroughMapMaskAndReadMapSelect) {
  set_mode(kMode12);
  poke(0xA0000 + 1234, 0xAB);  // Map Mask 0Fh: all four planes
  for (int p = 0; p < 4; p++) EXPECT_EQ(vga.plane(p)[1234], 0xAB) << p;
  for (int p = 0; p < 4; p++) {
    map_mask((uint8_t)(1 << p));
    poke(0xA0000 + 40000, (uint8_t)(p + 1));
  }
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(vga.plane(p)[40000], p + 1);
    gc(0x04, (uint8_t)p);
    EXPECT_EQ(peek(0xA0000 + 40000), p + 1) << p;
  }
}

// The write data path, against latches loaded by a read.
TEST_F(VgaTest, WriteModesAndFunctions) {
  set_mode(kMode12);
  const uint32_t kA = 0xA0000 + 100;
  const uint8_t kLatched[4] = {0xF0, 0x0F, 0xCC, 0x33};
  for (int p = 0; p < 4; p++) {
    map_mask((uint8_t)(1 << p));
    poke(kA, kLatched[p]);
  }
  map_mask(0x0F);

  struct Case {
    const char* what;
    uint8_t set_reset, enable, rotate, mode, bit_mask, value;
    uint8_t expect[4];
  };
  const Case cases[] = {
      {"mode 0 plain", 0, 0, 0x00, 0, 0xFF, 0x5A, {0x5A, 0x5A, 0x5A, 0x5A}},
      {"mode 0 rotate 4", 0, 0, 0x04, 0, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
      {"mode 0 bit mask", 0, 0, 0x00, 0, 0x0F, 0x00, {0xF0, 0x00, 0xC0, 0x30}},
      {"mode 0 set/reset", 0x05, 0x0F, 0x00, 0, 0xFF, 0x00,
       {0xFF, 0x00, 0xFF, 0x00}},
      {"mode 0 set/reset planes 0-1 only", 0x0F, 0x03, 0x00, 0, 0xFF, 0x42,
       {0xFF, 0xFF, 0x42, 0x42}},
      {"mode 0 AND", 0, 0, 0x08, 0, 0xFF, 0x3C, {0x30, 0x0C, 0x0C, 0x30}},
      {"mode 0 OR", 0, 0, 0x10, 0, 0xFF, 0x01, {0xF1, 0x0F, 0xCD, 0x33}},
      {"mode 0 XOR", 0, 0, 0x18, 0, 0xFF, 0xFF, {0x0F, 0xF0, 0x33, 0xCC}},
      {"mode 1 latches", 0, 0, 0x00, 1, 0x00, 0x00,
       {0xF0, 0x0F, 0xCC, 0x33}},
      {"mode 2 colour 9", 0, 0, 0x00, 2, 0x81, 0x09,
       {0xF1, 0x0E, 0x4C, 0xB3}},
      {"mode 3 set/reset 3", 0x03, 0, 0x00, 3, 0xFF, 0x0F,
       {0xFF, 0x0F, 0xC0, 0x30}},
  };
  for (const Case& c : cases) {
    gc(0x00, c.set_reset);
    gc(0x01, c.enable);
    gc(0x03, c.rotate);
    gc(0x05, c.mode);
    gc(0x08, c.bit_mask);
    peek(kA);                // load the latches
    poke(kA + 1, c.value);   // a write elsewhere uses them
    for (int p = 0; p < 4; p++)
      EXPECT_EQ(vga.plane(p)[101], c.expect[p]) << c.what << ", plane " << p;
  }
}

TEST_F(VgaTest, ReadMode1ComparesColours) {
  set_mode(kMode12);
  // Pixels 0-7 of byte 0 get colours 0..7 in turn.
  for (int p = 0; p < 4; p++) {
    uint8_t bits = 0;
    for (int x = 0; x < 8; x++)
      if (x >> p & 1) bits |= (uint8_t)(0x80 >> x);
    map_mask((uint8_t)(1 << p));
    poke(0xA0000, bits);
  }
  gc(0x05, 0x08);
  gc(0x02, 0x05);  // colour 5
  gc(0x07, 0x0F);
  EXPECT_EQ(peek(0xA0000), 0x04);  // pixel 5
  gc(0x07, 0x01);  // plane 0 only: the odd colours
  EXPECT_EQ(peek(0xA0000), 0x55);
}

TEST_F(VgaTest, LastChangeCountsOnlyChanges) {
  set_mode(kMode13);
  EXPECT_EQ(vga.last_change(), 0u);
  t = 5 * emu::kMillisecond;
  poke(0xA0000, 0x00);  // the same value: no change
  EXPECT_EQ(vga.last_change(), 0u);
  poke(0xA0000, 0x01);
  EXPECT_EQ(vga.last_change(), 5 * emu::kMillisecond + emu::kMemCost);

  t = 10 * emu::kMillisecond;
  out(kDacWrite, 0);
  out(kDacData, 0);
  out(kDacData, 0);
  out(kDacData, 0);  // entry 0 was black already
  EXPECT_EQ(vga.last_change(), 5 * emu::kMillisecond + emu::kMemCost);
  out(kDacData, 1);
  out(kDacData, 1);
  emu::Time third = t;
  out(kDacData, 1);
  EXPECT_EQ(vga.last_change(), third);

  t = 20 * emu::kMillisecond;
  vga.note_mode_set(t);
  EXPECT_EQ(vga.last_change(), 20 * emu::kMillisecond);
}

}  // namespace
}  // namespace vgatest
