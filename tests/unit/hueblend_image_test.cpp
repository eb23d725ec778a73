// The ordered dither, the reader's file calls and the colour census.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using ImageTest = HueTest;

// Levels of pixel (x, y) read back from display memory: red and green
// exactly, blue as its group (levels 0 and 1 share group 0).
struct Levels {
  int red, green, blue_group;
};

Levels levels_at(HueTest& t, int x, int y) {
  uint16_t off = (uint16_t)(160 * y + 2 * (x / 4));
  uint8_t even = t.plane_byte(x & 3, off), odd = t.plane_byte(x & 3, off + 1);
  uint8_t rb = (x + y) % 2 ? odd : even, g = (x + y) % 2 ? even : odd;
  return Levels{rb & 15, g - 240, rb >> 4};
}

TEST_F(ImageTest, DitherPhaseFollowsThePattern) {
  Run([] {
    UnchainedMode(0);
    for (uint16_t y = 0; y < 17; y++)
      for (uint16_t x = 0; x < 16; x++) hueblend::plot_dithered(x, y, 8, 8, 8);
  });
  // Row 0 reads 0 1 0 1 1 0 1 0; each row is the inverse of the one above,
  // except that rows 7 and 8, and 15 and 16, are equal.
  std::vector<int> row = {0, 1, 0, 1, 1, 0, 1, 0};
  for (int y = 0; y < 17; y++) {
    if (y > 0 && y != 8 && y != 16)
      for (int& p : row) p ^= 1;
    for (int x = 0; x < 16; x++) {
      int phase = row[x % 8];
      Levels l = levels_at(*this, x, y);
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // Red rounds up on phase 0, green and blue on phase 1.
      EXPECT_EQ(l.red, phase == 0 ? 1 : 0);
      EXPECT_EQ(l.green, phase == 1 ? 1 : 0);
      EXPECT_EQ(l.blue_group, 0);
    }
  }
}

TEST_F(ImageTest, DitherRoundsUpOnlyFromTheUpperHalfOfALevel) {
  struct Case {
    uint8_t v;
    int raised, plain;  // the level where the phase fits, and where not
  };
  static const Case cases[] = {
      {0, 0, 0},     {7, 0, 0},     {8, 1, 0},     {15, 1, 0},
      {16, 1, 1},    {23, 1, 1},    {24, 2, 1},    {136, 9, 8},
      {231, 14, 14}, {232, 15, 14}, {239, 15, 14}, {240, 15, 15},
      {247, 15, 15}, {248, 15, 15}, {255, 15, 15},
  };
  static std::vector<Levels> phase0, phase1;
  phase0.clear();
  phase1.clear();
  Run([] {
    UnchainedMode(0);
    for (const Case& c : cases) {
      hueblend::plot_dithered(0, 0, c.v, c.v, c.v);  // phase 0
      hueblend::plot_dithered(1, 0, c.v, c.v, c.v);  // phase 1
      phase0.push_back(levels_at(*fixture, 0, 0));
      phase1.push_back(levels_at(*fixture, 1, 0));
    }
  });
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "value " << int(c.v));
    EXPECT_EQ(phase0[i].red, c.raised);
    EXPECT_EQ(phase0[i].green, c.plain);
    EXPECT_EQ(phase1[i].red, c.plain);
    EXPECT_EQ(phase1[i].green, c.raised);
    int blue1 = c.raised >= 2 ? c.raised - 1 : 0;  // blue group at phase 1
    EXPECT_EQ(phase1[i].blue_group, blue1);
  }
  // (136, 136, 136): levels 9, 8, 8 at (0, 0) and 8, 9, 9 at (1, 0).
  EXPECT_EQ(phase0[7].blue_group, 7);
  EXPECT_EQ(phase1[7].blue_group, 8);
}

// A scratch directory of this test process's own, since ctest runs the
// cases in parallel processes.
static std::string ScratchDir() {
  static std::string dir;
  if (dir.empty()) {
    std::string pattern = testing::TempDir() + "hueblend_image_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    dir = std::string(mkdtemp(buf.data())) + "/";
  }
  return dir;
}

// A file in the test's scratch directory, named for DOS.
class ScratchFile {
 public:
  ScratchFile(const char* name, const std::vector<uint8_t>& bytes)
      : path_(ScratchDir() + name) {
    FILE* f = fopen(path_.c_str(), "wb");
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  ~ScratchFile() { unlink(path_.c_str()); }
  std::string dir() const { return ScratchDir(); }

 private:
  std::string path_;
};

std::vector<uint8_t> tga(uint16_t width, uint16_t height,
                         const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> b(18, 0);
  b[2] = 2;
  b[12] = (uint8_t)width;
  b[13] = (uint8_t)(width >> 8);
  b[14] = (uint8_t)height;
  b[15] = (uint8_t)(height >> 8);
  b[16] = 24;
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// DOS calls as the reader makes them.
struct DosCall {
  uint8_t ah, al;
  uint16_t cx, dx;
};
std::vector<DosCall> dos_calls;

pc::FarAddr dos_spy(pc::Regs& r) {
  dos_calls.push_back(DosCall{r.ah, r.al, r.cx, r.dx});
  return emu::rom::kInt21;
}

uint16_t loaded;

void load_with_spy() {
  pc::FarAddr a = pc::handler_address(dos_spy);
  pc::cli();
  pc::pokew(0, 0x21 * 4, pc::far_off(a));
  pc::pokew(0, 0x21 * 4 + 2, pc::far_seg(a));
  pc::sti();
  hueblend::state.census[100] = 1;  // left from an earlier call
  HueTest::UnchainedMode(0);
  loaded = hueblend::load_image("PIC.TGA");
}

TEST_F(ImageTest, ReaderReadsChunksAndSkipsTheRestOfEachRow) {
  struct Case {
    uint16_t width, height;
    int rows, reads_per_row;
    int32_t skip;
  };
  static const Case cases[] = {
      {320, 3, 3, 20, 0},          {321, 3, 3, 40, -957},
      {640, 3, 3, 40, 0},          {1024, 3, 3, 40, 1152},
      {40000, 2, 2, 40, 118080},   {100, 3, 3, 20, -660},
      {0, 3, 3, 20, -960},         {320, 480, 400, 20, 0},
      {320, 40000, 400, 20, 0},    {640, 0, 0, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ScratchFile file("PIC.TGA", tga(c.width, c.height, {}));
    m.dos.set_current(file.dir());
    dos_calls.clear();
    Run(load_with_spy);
    EXPECT_EQ(loaded, 0);

    std::vector<DosCall> want;
    want.push_back({0x3D, 0x00, 0, 0});
    want.push_back({0x3F, 0, 18, 0});
    for (int r = 0; r < c.rows; r++) {
      for (int k = 0; k < c.reads_per_row; k++) want.push_back({0x3F, 0, 48, 0});
      if (c.skip)
        want.push_back({0x42, 0x01, (uint16_t)((uint32_t)c.skip >> 16),
                        (uint16_t)c.skip});
    }
    want.push_back({0x3E, 0, 0, 0});
    ASSERT_EQ(dos_calls.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      const DosCall &g = dos_calls[i], &w = want[i];
      ASSERT_EQ(g.ah, w.ah) << "call " << i;
      bool al_counts = w.ah == 0x3D || w.ah == 0x42;
      bool cx_counts = w.ah == 0x3F || w.ah == 0x42;
      bool dx_counts = w.ah == 0x42;
      ASSERT_EQ(al_counts ? g.al : 0, w.al) << "call " << i;
      ASSERT_EQ(cx_counts ? g.cx : 0, w.cx) << "call " << i;
      ASSERT_EQ(dx_counts ? g.dx : 0, w.dx) << "call " << i;
    }
    // No row, no colour; the flag left from before is gone either way.
    int flags = 0;
    for (uint8_t f : hueblend::state.census) flags += f;
    if (c.rows == 0) {
      EXPECT_EQ(flags, 0);
    }
    EXPECT_EQ(hueblend::state.census[100], 0);
  }
}

TEST_F(ImageTest, MissingFileGivesOneAfterClearingTheCensus) {
  m.dos.set_current(ScratchDir());
  dos_calls.clear();
  Run(load_with_spy);
  EXPECT_EQ(loaded, 1);
  for (uint8_t f : hueblend::state.census) ASSERT_EQ(f, 0);
  ASSERT_EQ(dos_calls.size(), 1u);  // the open, and nothing to close
  EXPECT_EQ(dos_calls[0].ah, 0x3D);
}

TEST_F(ImageTest, CensusMarksFourBitColoursBeforeDithering) {
  struct Case {
    const char* what;
    uint16_t width;
    std::vector<uint8_t> pair;  // two pixels, blue green red each, repeated
    std::vector<int> flags;     // red * 256 + green * 16 + blue levels
  };
  static const Case cases[] = {
      {"halving counts the mean", 640, {0, 0, 0, 32, 32, 32}, {0x111}},
      {"low bits do not count", 320, {0, 0, 0, 15, 15, 15}, {0x000}},
      {"blue levels 0 and 1 differ", 320, {0, 0, 0, 16, 0, 0}, {0x000, 0x001}},
      {"channels in file order", 320, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30},
       {0x321}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> pixels;
    for (int i = 0; i < c.width / 2; i++)
      pixels.insert(pixels.end(), c.pair.begin(), c.pair.end());
    ScratchFile file("PIC.TGA", tga(c.width, 1, pixels));
    m.dos.set_current(file.dir());
    Run(load_with_spy);
    std::vector<int> flags;
    for (int i = 0; i < 4096; i++)
      if (hueblend::state.census[i]) flags.push_back(i);
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
}  // namespace hbtest
