// Frames whose pixels are made on demand or never: the same frames, and
// the same pixels when made, as frames made line by line, however memory,
// the DAC and the registers change around them; the last two graphics
// frames kept for the perceived picture; the bookkeeping of rows put off,
// bounded per frame; and the block cycles of the BIOS against the byte
// cycles they stand for.
#include "emu/vga_timing.h"
#include "tests/unit/vga_fixture.h"
#include "vgapc/picture/perceived.h"

namespace vgatest {
namespace {

using emu::Frame;
using emu::Time;

// Four VGAs fed the same cycles at the same times: `every` makes the
// pixels of each frame as it is scanned, `lazy` only when they are asked
// for, `none` never; `gated` as lazy, but only for the frames that begin
// less than three of the longest frames before `next_ask`, before which
// nobody asks it.
class OnDemandTest : public ::testing::Test {
 protected:
  emu::Vga every, lazy, none, gated;
  Time t = 0;
  Time next_ask = 0;
  uint64_t turned_down = 0;
  std::vector<Frame> shown;  // every's graphics frames, the last two
  uint64_t frames_every = 0, frames_lazy = 0;
  Frame last_every, last_none;  // without their pixels

  static Frame without_pixels(const Frame& f) {
    Frame g = f;
    g.rgb.clear();
    return g;
  }

  void SetUp() override {
    every.set_frame_sink([this](const Frame& f) {
      frames_every++;
      last_every = without_pixels(f);
      if (!f.graphics) return;
      shown.push_back(f);
      if (shown.size() > 2) shown.erase(shown.begin());
    });
    lazy.set_frame_sink([this](const Frame&) { frames_lazy++; });
    lazy.set_pixels(emu::Pixels::kOnDemand);
    none.set_frame_sink([this](const Frame& f) { last_none = f; });
    none.set_pixels(emu::Pixels::kNever);
    gated.set_pixels(emu::Pixels::kOnDemand);
    gated.set_pixels_wanted([this](Time start) {
      bool wanted = next_ask < start + 3 * emu::vga::kLongestFrame;
      turned_down += !wanted;
      return wanted;
    });
    out(kMisc, 0x63);
  }

  void out(uint16_t port, uint8_t v) {
    for (emu::Vga* vga : {&every, &lazy, &none, &gated}) vga->out(port, v, t);
    t += emu::kIoCost;
  }
  void poke(uint32_t linear, uint8_t v) {
    for (emu::Vga* vga : {&every, &lazy, &none, &gated}) vga->write(linear, v, t);
    t += emu::kMemCost;
  }
  void wait(Time dt) {
    t += dt;
    for (emu::Vga* vga : {&every, &lazy, &none, &gated}) vga->sync(t);
  }
  void seq(uint8_t i, uint8_t v) { out(kSeqIndex, i); out(kSeqData, v); }
  void crtc(uint8_t i, uint8_t v) { out(kCrtcIndex, i); out(kCrtcData, v); }
  void gc(uint8_t i, uint8_t v) { out(kGcIndex, i); out(kGcData, v); }
  void read_status() {
    for (emu::Vga* vga : {&every, &lazy, &none, &gated}) vga->in(kStatus1, t);
  }
  void set_mode(const ModeTable& m) { program_mode(*this, m); }
  template <class Ports>
  friend void ::vgatest::program_mode(Ports& p, const ModeTable& m);

  // What lazy gives for the last two graphics frames is what every made,
  // and gated too, once `next_ask` has come; none gives the same frames
  // without pixels.
  void expect_same_recent(const std::string& where) {
    ASSERT_EQ(frames_every, frames_lazy) << where;
    EXPECT_EQ(none.frames_finished(), frames_every) << where;
    EXPECT_EQ(last_none.number, last_every.number) << where;
    EXPECT_EQ(last_none.start, last_every.start) << where;
    EXPECT_EQ(last_none.graphics, last_every.graphics) << where;
    EXPECT_EQ(last_none.width, last_every.width) << where;
    EXPECT_EQ(last_none.height, last_every.height) << where;
    EXPECT_EQ(last_none.start_address, last_every.start_address) << where;
    EXPECT_TRUE(last_none.rgb.empty()) << where;
    EXPECT_EQ(none.recent_graphics_frame(0), nullptr) << where;
    bool ask_gated = t >= next_ask;
    for (int back = 0; back < 2; back++) {
      const Frame* f = lazy.recent_graphics_frame(back);
      const Frame* g = every.recent_graphics_frame(back);
      const Frame* h = ask_gated ? gated.recent_graphics_frame(back) : g;
      if (shown.size() <= (size_t)back) {
        EXPECT_EQ(f, nullptr) << where;
        EXPECT_EQ(g, nullptr) << where;
        EXPECT_EQ(h, nullptr) << where;
        continue;
      }
      const Frame& want = shown[shown.size() - 1 - back];
      ASSERT_NE(f, nullptr) << where;
      ASSERT_NE(g, nullptr) << where;
      ASSERT_NE(h, nullptr) << where << ", gated";
      for (const Frame* got : {f, g, h}) {
        EXPECT_EQ(got->width, want.width) << where;
        EXPECT_EQ(got->height, want.height) << where;
        EXPECT_TRUE(got->rgb == want.rgb) << where << ", back " << back;
      }
    }
  }
};

// A fixed pseudo-random walk through what programs do to a VGA: drawing,
// fades, page flips, mode changes and the screen going off, each landing
// anywhere in a frame, with the recent frames compared now and then.
TEST_F(OnDemandTest, FramesMatchThoseMadeLineByLine) {
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const ModeTable* modes[] = {&kMode13, &kMode12, &kMode03};
  set_mode(kMode13);
  for (int step = 0; step < 6000; step++) {
    uint32_t what = next(100);
    if (what < 30) {
      // A run of bytes somewhere in the window.
      uint32_t a = 0xA0000 + next(0x10000);
      uint8_t v = (uint8_t)next(256);
      for (uint32_t n = next(64) + 1; n > 0; n--) poke(a++, v++);
    } else if (what < 55) {
      // One entry, then waiting for the line to end, as a fade does.
      out(kDacWrite, (uint8_t)next(256));
      for (int c = 0; c < 3; c++) out(kDacData, (uint8_t)next(64));
      wait(32 * emu::kMicrosecond);
    } else if (what < 62) {
      uint16_t start = (uint16_t)(next(4) * 0x4000);
      crtc(0x0C, (uint8_t)(start >> 8));
      crtc(0x0D, (uint8_t)start);
    } else if (what < 65) {
      out(kPixelMask, next(2) ? 0xFF : 0x3F);
      wait((Time)next(3000) * emu::kMicrosecond);
    } else if (what < 68) {
      set_mode(*modes[next(3)]);
    } else if (what < 71) {
      // Unchained, with rows of one or two scan lines, in byte mode or in
      // word mode with and without the address wrap (where a start of
      // 8000h, or of 2000h and up, shows the odd offsets).
      const uint8_t mode_control[] = {0xE3, 0xA3, 0x83};
      gc(0x05, 0x00);
      gc(0x06, 0x05);
      seq(0x04, 0x06);
      crtc(0x09, next(2) ? 0x40 : 0x41);
      crtc(0x14, 0x00);
      crtc(0x17, mode_control[next(3)]);
    } else if (what < 74) {
      seq(0x02, (uint8_t)(1u << next(4) | 1u << next(4)));
    } else if (what < 76) {
      seq(0x01, next(2) ? 0x21 : 0x01);  // screen off and on
    } else if (what < 78) {
      uint32_t a = 0xA0000 + next(0x20000);
      uint32_t n = next(0x4000);
      uint16_t v = (uint16_t)next(0x10000);
      for (emu::Vga* vga : {&every, &lazy, &none, &gated}) vga->fill(a, n, v, t);
    } else if (what < 80) {
      out(kAc, 0x10);  // attribute Mode Control, with the palette source
      out(kAc, next(2) ? 0x41 : 0x01);
      out(kAc, 0x20);
      wait((Time)next(3000) * emu::kMicrosecond);
    } else if (what < 92) {
      wait((Time)next(40000) * emu::kMicrosecond);
    } else {
      bool asked = t >= next_ask;
      expect_same_recent("step " + std::to_string(step));
      if (HasFatalFailure()) return;
      // The next look at gated's frames: two and a half seconds on.
      if (asked) next_ask = t + 2500 * emu::kMillisecond;
    }
  }
  expect_same_recent("the end");
  EXPECT_GT(turned_down, 500u);  // gated made only some of the frames
}

// Frames put off while the screen shows graphics are made from what they
// saw, even when asked for after a text mode set in the middle of a frame.
TEST_F(OnDemandTest, RecentFramesOutliveAModeSetInMidFrame) {
  expect_same_recent("before any frame");
  set_mode(kMode13);
  for (uint32_t a = 0; a < 64000; a += 7) poke(0xA0000 + a, (uint8_t)a);
  wait(40 * emu::kMillisecond);
  for (int i = 0; i < 400; i++) {  // a fade's worth of DAC changes
    out(kDacWrite, (uint8_t)i);
    for (int c = 0; c < 3; c++) out(kDacData, (uint8_t)(i + c));
    wait(32 * emu::kMicrosecond);
  }
  wait(5 * emu::kMillisecond);
  set_mode(kMode03);
  expect_same_recent("in the frame of the mode set");
  wait(50 * emu::kMillisecond);
  expect_same_recent("text frames later");
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(lazy.recent_graphics_frame(2), nullptr);
}

// The display end moved down while the top line of a frame is scanned:
// that frame keeps its 176 rows, and the next one, of 200 rows, takes none
// of its rows from it, also when memory changes below the old last row.
TEST_F(OnDemandTest, NoFrameReusesOneOfAnotherHeight) {
  set_mode(kMode13);
  crtc(0x12, 0x5F);  // display end 351: 352 lines, 176 rows
  for (uint32_t a = 0; a < 64000; a += 5) poke(0xA0000 + a, (uint8_t)a);
  wait(50 * emu::kMillisecond);
  ASSERT_EQ(shown.size(), 2u);
  Time period = shown[1].start - shown[0].start;
  Time next = shown[1].start;
  while (next <= t) next += period;
  wait(next + 10 * emu::kMicrosecond - t);  // inside the frame's top line
  crtc(0x12, 0x8F);  // back to 400 lines
  wait(next + period + 12500 * emu::kMicrosecond - t);  // the next, row 196
  poke(0xA0000 + 199 * 320, 0x55);
  wait(60 * emu::kMillisecond);
  expect_same_recent("after the display end moved");
  for (const Frame& f : shown) {
    EXPECT_EQ(f.height, 200);
    EXPECT_EQ(f.rgb.size(), (size_t)f.width * f.height * 3);
  }
}

// Three pages shown in turn are kept for reuse; one that is not among the
// last two shown keeps its pixels through a write that changes nothing.
TEST_F(OnDemandTest, KeptFramesOutliveWritesThatChangeNothing) {
  set_mode(kMode13);
  gc(0x05, 0x00);  // unchained: pages at 0000h, 4000h and 8000h
  gc(0x06, 0x05);
  seq(0x04, 0x06);
  crtc(0x14, 0x00);
  crtc(0x17, 0xE3);
  for (uint32_t a = 0; a < 0xC000; a++) poke(0xA0000 + a, (uint8_t)(a / 0x4000 + 1));
  out(kDacWrite, 1);  // new colours for the pages: no pixel is made yet
  for (int i = 0; i < 9; i++) out(kDacData, (uint8_t)(10 + i));
  for (int round = 0; round < 3; round++) {
    for (int page = 0; page < 3; page++) {
      crtc(0x0C, (uint8_t)(page * 0x40));
      wait(15 * emu::kMillisecond);
    }
  }
  poke(0xA0000, 1);  // already 1
  for (int page = 0; page < 3; page++) {
    crtc(0x0C, (uint8_t)(page * 0x40));
    wait(15 * emu::kMillisecond);
    expect_same_recent("page " + std::to_string(page));
  }
}

// The rows put off cost each frame what the rows read and what is done to
// them, however many frames have passed since anyone asked for pixels: the
// two word-mode fields at 0000h and 8000h, as HUEBLEND's fades show them,
// with DAC changes and writes into the rows in the middle of every frame.
class RowsPutOff : public VgaTest {};

TEST_F(RowsPutOff, CostEachFrameTheSameHoweverLongNobodyAsks) {
  vga.set_pixels(emu::Pixels::kOnDemand);
  two_field_mode();
  load_index_palette();
  std::vector<uint64_t> steps;  // at the end of each frame
  for (int n = 0; n < 300; n++) {
    start_address(n % 2 ? 0x8000 : 0x0000);
    run_to(t + 7 * emu::kMillisecond);
    out(kDacWrite, (uint8_t)(n % 16));
    for (int c = 0; c < 48; c++) out(kDacData, (uint8_t)(n + c));
    for (int i = 0; i < 64; i++)
      poke(0xA0000 + (uint32_t)(n * 997 + i * 1031) % 0x10000, (uint8_t)n);
    next_frame();
    steps.push_back(vga.owed_steps());
  }
  auto most = [&steps](int from, int to) {
    uint64_t m = 0;
    for (int n = from; n < to; n++) m = std::max(m, steps[n] - steps[n - 1]);
    return m;
  };
  uint64_t early = most(4, 12), late = most(290, 300);
  EXPECT_LE(late, early);
  // Each of the 400 rows reads 160 offsets, ten blocks or eleven.
  EXPECT_LT(early, 400u * 100);
  // Asked for at last, the frames are there.
  ASSERT_NE(vga.recent_graphics_frame(0), nullptr);
  EXPECT_EQ(vga.recent_graphics_frame(0)->height, 400);
}

// The perceived picture from the VGA's own last two frames is the one made
// from copies of every frame.
TEST_F(OnDemandTest, PerceivedPictureFromTheRecentFrames) {
  vgapc::PerceivedPicture copies(vgapc::BlendKind::kLinear);
  vgapc::PerceivedPicture asked(vgapc::BlendKind::kLinear, [this](int back) {
    return lazy.recent_graphics_frame(back);
  });
  every.set_frame_sink([&](const Frame& f) {
    frames_every++;
    copies.frame_shown(f);
  });
  lazy.set_frame_sink([&](const Frame& f) {
    frames_lazy++;
    asked.frame_shown(f);
  });
  auto same = [&](const char* where) {
    vgapc::Picture a, b;
    bool has_a = copies.picture(&a), has_b = asked.picture(&b);
    EXPECT_EQ(has_a, has_b) << where;
    EXPECT_TRUE(a.rgb == b.rgb) << where;
  };
  set_mode(kMode13);
  same("no graphics frame yet");
  for (int field = 0; field < 6; field++) {
    crtc(0x0C, field % 2 ? 0x20 : 0x00);
    for (int i = 0; i < 50; i++) poke(0xA0000 + field * 997 + i, (uint8_t)i);
    out(kDacWrite, (uint8_t)field);
    for (int c = 0; c < 3; c++) out(kDacData, 63);
    wait(15 * emu::kMillisecond);
  }
  copies.key_consumed(true);
  asked.key_consumed(true);
  same("taken at a key");
  set_mode(kMode03);
  wait(100 * emu::kMillisecond);
  copies.key_consumed(false);
  asked.key_consumed(false);
  same("after a text mode");
}

// A block fill writes what as many byte writes at the same time would, in
// every addressing and data path, and only inside the memory map.
// The block cycles, a fill and MOVSW moves, against the byte cycles they
// stand for, under the register settings that change what a cycle does.
TEST(VgaBlockCycles, AreTheByteCyclesTheyStandFor) {
  struct Case {
    const char* name;
    const ModeTable* mode;
    uint8_t map_mask, gc_mode, bit_mask;  // gc_mode: write mode, read mode
    bool move;        // MOVSW moves from `from` to `to`, else a fill
    uint32_t from, count;
    uint16_t pattern;  // a fill's
    uint32_t to;
  };
  const Case cases[] = {
      {"chain 4", &kMode13, 0x0F, 0, 0xFF, false, 0xA0000, 0x10000, 0x0000, 0},
      {"chain 4, two planes", &kMode13, 0x05, 0, 0xFF, false, 0xA0003, 0x1001, 0x1234, 0},
      {"planar", &kMode12, 0x0F, 0, 0xFF, false, 0xA0000, 40960, 0x0000, 0},
      {"planar, wrapping", &kMode12, 0x0B, 0, 0xFF, false, 0xAFFF0, 0x40, 0xA55A, 0},
      {"odd/even", &kMode03, 0x03, 0, 0xFF, false, 0xB8000, 0x8000, 0x0720, 0},
      {"beyond the window", &kMode03, 0x03, 0, 0xFF, false, 0xB7FF0, 0x9000, 0x0741, 0},
      {"write mode 2", &kMode12, 0x0F, 2, 0xF0, false, 0xA0100, 0x300, 0x0C03, 0},
      {"bit mask", &kMode12, 0x0F, 0, 0x3C, false, 0xA0000, 0x200, 0xFFFF, 0},
      {"move: a text scroll", &kMode03, 0x03, 0x10, 0xFF, true, 0xB80A0, 80 * 24, 0, 0xB8000},
      {"move: odd cells, down", &kMode03, 0x03, 0x10, 0xFF, true, 0xB8001, 500, 0, 0xB8051},
      {"move: latches", &kMode12, 0x0F, 1, 0xFF, true, 0xA2000, 4000, 0, 0xA0000},
      {"move: colour compare", &kMode12, 0x0F, 0x08, 0x0F, true, 0xA0000, 300, 0, 0xA0100},
      {"move: chain 4", &kMode13, 0x0E, 0, 0xFF, true, 0xA0007, 999, 0, 0xA0001},
      {"move: beyond the window", &kMode03, 0x03, 0x10, 0xFF, true, 0xB7F00, 0x4100, 0, 0xBFF00},
  };
  for (const Case& c : cases) {
    emu::Vga block, byte_by_byte;
    Time t = 0;
    for (emu::Vga* v : {&block, &byte_by_byte}) {
      t = 0;
      auto put = [&](uint16_t port, uint8_t value) { v->out(port, value, t++); };
      put(kMisc, c.mode->misc);
      for (int i = 1; i < 5; i++) {
        put(kSeqIndex, (uint8_t)i);
        put(kSeqData, c.mode->seq[i]);
      }
      for (int i = 0; i < 9; i++) {
        put(kGcIndex, (uint8_t)i);
        put(kGcData, c.mode->gc[i]);
      }
      // Something to overwrite, the same in both.
      for (uint32_t a = 0; a < 0x20000; a += 3)
        v->write(0xA0000 + a, (uint8_t)(a * 7), t);
      put(kSeqIndex, 0x02);
      put(kSeqData, c.map_mask);
      put(kGcIndex, 0x05);
      put(kGcData, (uint8_t)((c.mode->gc[5] & ~0x0B) | c.gc_mode));
      put(kGcIndex, 0x08);
      put(kGcData, c.bit_mask);
      v->read(0xA0300, t);  // the latches that write modes 0 and 2 merge
    }
    t += 1000;
    if (c.move) {
      block.movsw(c.to, c.from, c.count, t);
      for (uint32_t i = 0; i < c.count; i++) {
        uint8_t b[2];
        for (uint32_t k = 0; k < 2; k++) {
          uint32_t a = c.from + 2 * i + k;
          b[k] = byte_by_byte.claims_memory(a) ? byte_by_byte.read(a, t) : 0xFF;
        }
        for (uint32_t k = 0; k < 2; k++) {
          uint32_t a = c.to + 2 * i + k;
          if (byte_by_byte.claims_memory(a)) byte_by_byte.write(a, b[k], t);
        }
      }
    } else {
      block.fill(c.from, c.count, c.pattern, t);
      for (uint32_t a = c.from; a < c.from + c.count; a++) {
        if (byte_by_byte.claims_memory(a))
          byte_by_byte.write(a, (uint8_t)(a & 1 ? c.pattern >> 8 : c.pattern), t);
      }
    }
    for (int p = 0; p < 4; p++) {
      EXPECT_EQ(memcmp(block.plane(p), byte_by_byte.plane(p), 65536), 0)
          << c.name << ", plane " << p;
    }
    EXPECT_EQ(block.last_change(), byte_by_byte.last_change()) << c.name;
    EXPECT_EQ(block.last_change(), t) << c.name;  // every case changes bytes
  }
}

}  // namespace
}  // namespace vgatest
