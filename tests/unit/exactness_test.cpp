// The fast paths of the emulated PC against its plain path: the programs
// run both ways and must end with the same exit, time, interrupts, frames
// and display memory. A fast path that charges other time, takes an event
// at another call or shows other pixels makes these runs differ.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "platform/pc.h"
#include "vgapc/programs/programs.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// What a frame sink sees of one frame.
struct Seen {
  uint64_t number;
  emu::Time at;  // the machine's time when the sink heard of it
  emu::Time start;
  uint16_t start_address;
  int width, height;
  uint64_t pixels;  // a hash; 0 without pixels

  bool operator==(const Seen& o) const {
    return number == o.number && at == o.at && start == o.start &&
           start_address == o.start_address && width == o.width &&
           height == o.height && pixels == o.pixels;
  }
};

template <typename Container>
uint64_t hash(const Container& b) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (uint8_t v : b) h = (h ^ v) * 1099511628211ull;
  return b.empty() ? 0 : h | 1;
}

struct Outcome {
  emu::RunResult result;
  emu::Time end;
  uint64_t irq0;
  std::vector<Seen> frames;
  // Frames asked for with their pixels when the program took a key and at
  // the end (the way --png asks).
  std::vector<Seen> asked;
  Bytes planes;
};

// A program of the test's own: the timer at about 1.2 kHz with a handler
// that puts the count it finds into display memory (so an interrupt taken
// at another time leaves other bytes), fills across many lines and timer
// edges, and DAC changes in the middle of frames.
uint16_t ticks;
pc::FarAddr tick(pc::Regs&) {
  pc::outb(0x43, 0x00);  // latch counter 0
  uint8_t lo = pc::inb(0x40);
  uint8_t hi = pc::inb(0x40);
  uint16_t at = (uint16_t)(0xF000 + (ticks++ & 0x7FF) * 2);
  pc::pokeb(0xA000, at, lo);
  pc::pokeb(0xA000, (uint16_t)(at + 1), hi);
  pc::outb(0x20, 0x20);
  return 0;
}

// A key test of its own in front of the BIOS's: it counts the tests in
// display memory and passes each on.
pc::FarAddr bios_int16;
pc::FarAddr key_hook(pc::Regs& r) {
  pc::pokeb(0xA000, 0xEE00, (uint8_t)(pc::peekb(0xA000, 0xEE00) + r.ah + 1));
  return bios_int16;
}

void timer_rate() {
  pc::outb(0x43, 0x34);  // counter 0, mode 2, a period of 1000 counts
  pc::outb(0x40, 0xE8);
  pc::outb(0x40, 0x03);
}

void fill_program() {
  ticks = 0;
  pc::Regs r = {};
  r.ax = 0x0013;
  pc::intcall(0x10, r);
  pc::FarAddr a = pc::handler_address(tick);
  pc::cli();
  pc::pokew(0, 0x20, pc::far_off(a));
  pc::pokew(0, 0x22, pc::far_seg(a));
  timer_rate();
  pc::sti();
  // The test's untimed key, then its timed one (already due) as soon as the
  // first is struck: the polls of the buffer in the data area until it
  // shows say when that was.
  r.ax = 0x0100;
  pc::intcall(0x16, r);
  uint16_t polls = 0;
  while ((uint16_t)(pc::peekw(0x40, 0x1C) - pc::peekw(0x40, 0x1A)) != 4 &&
         polls < 5000)
    polls++;
  pc::pokew(0xA000, 0xEF00, polls);
  for (int k = 0; k < 2; k++) {
    r.ax = 0x0000;
    pc::intcall(0x16, r);
  }
  for (int i = 0; i < 12; i++) {
    // IRQ 0 held off by the flag and by the mask while edges pass, then let
    // go: the pending interrupt is taken at the next call.
    pc::cli();
    for (int k = 0; k < 3000; k++) pc::pokeb(0xA000, (uint16_t)k, (uint8_t)i);
    pc::sti();
    pc::outb(0x21, 0x01);
    for (int k = 0; k < 3000; k++) pc::pokeb(0xA000, (uint16_t)k, (uint8_t)k);
    pc::outb(0x21, 0x00);
    // A one-shot count that ends within the scan line.
    pc::outb(0x43, 0x30);
    pc::outb(0x40, (uint8_t)(5 + i));
    pc::outb(0x40, 0x00);
    for (int k = 0; k < 40; k++) pc::pokeb(0xA000, (uint16_t)(k * 9), 7);
    timer_rate();
    // A shorter horizontal total for a part of a line, on every line of
    // two frames: a line (the one that ends a frame among them) ends sooner.
    pc::outw(0x3D4, 0x0E11);  // Vertical Retrace End, registers unlocked
    for (int line = 0; line < 900; line++) {
      pc::outw(0x3D4, (uint16_t)((0x50 + i) << 8 | 0x00));
      for (int k = 0; k < 30; k++) pc::pokeb(0x5000, (uint16_t)k, 9);
      pc::outw(0x3D4, 0x5F00);
    }
    pc::fillw(0xA000, (uint16_t)(i * 4001),
              (uint16_t)(0x0102 * (i + 1) + (i & 1)), 30000);
    for (int c = 0; c < 16; c++) {
      pc::outb(0x3C8, (uint8_t)(c + 1));
      pc::outb(0x3C9, (uint8_t)(c * 4));
      pc::outb(0x3C9, (uint8_t)(63 - c * 3));
      pc::outb(0x3C9, (uint8_t)(i * 20));
      for (int k = 0; k < 200; k++)
        pc::pokeb(0xA000, (uint16_t)(c * 3001 + k * 7), (uint8_t)(c + k));
    }
  }
  // Key tests through a hook of the program's own.
  bios_int16 = pc::peekw(0, 0x16 * 4) | (uint32_t)pc::peekw(0, 0x16 * 4 + 2) << 16;
  pc::FarAddr hook = pc::handler_address(key_hook);
  pc::pokew(0, 0x16 * 4, pc::far_off(hook));
  pc::pokew(0, 0x16 * 4 + 2, pc::far_seg(hook));
  for (int i = 0; i < 20; i++) {
    r.ax = (uint16_t)(i & 1 ? 0x1100 : 0x0100);
    pc::intcall(0x16, r);
  }
  pc::pokew(0, 0x16 * 4, pc::far_off(bios_int16));
  pc::pokew(0, 0x16 * 4 + 2, pc::far_seg(bios_int16));
  // Planar: writes through the Map Mask (with bits that it does not have),
  // the Bit Mask and write mode 1, then chain 4 again.
  pc::outw(0x3C4, 0x0604);  // Memory Mode: chain 4 and odd/even off
  pc::outw(0x3C4, 0xF302);
  pc::pokeb(0xA000, 0xEE02, pc::inb(0x3C5));
  for (int i = 0; i < 8; i++) {
    pc::outw(0x3C4, (uint16_t)((1 << (i & 3)) << 8 | 0x02));  // Map Mask
    for (int k = 0; k < 500; k++) pc::pokeb(0xA000, (uint16_t)(k * 5), 0x3C);
    pc::outb(0x3C5, 0x0F);  // the Map Mask again, by its data port alone
    for (int k = 0; k < 500; k++) pc::pokeb(0xA000, (uint16_t)(k * 3), 0x81);
    pc::outw(0x3CE, (uint16_t)((0x0F << (i & 4)) << 8 | 0x08));  // Bit Mask
    for (int k = 0; k < 500; k++) pc::pokeb(0xA000, (uint16_t)(k * 7), 0xE7);
    pc::outw(0x3CE, 0xFF08);
    pc::outw(0x3CE, 0x0105);  // write mode 1: the latches
    for (int k = 0; k < 500; k++) {
      pc::peekb(0xA000, (uint16_t)(k * 2));
      pc::pokeb(0xA000, (uint16_t)(k * 2 + 8000), 0);
    }
    pc::outw(0x3CE, 0x0005);
    // The last offsets that each row of the doubleword screen reads.
    for (int y = 0; y < 200; y++)
      pc::pokeb(0xA000, (uint16_t)(320 * y + 319 - ((y + i) & 3)), (uint8_t)y);
    pc::outw(0x3C4, 0x0E04);  // chain 4 for a while
    for (int k = 0; k < 500; k++) pc::pokeb(0xA000, (uint16_t)(k * 13), 0x5A);
    pc::outw(0x3C4, 0x0604);
  }
  pc::cli();
  timer_rate();
  r.ax = 0x0003;
  pc::intcall(0x10, r);
}

// A program of the test's own for the frame layout changed in the middle of
// a frame: unchained mode 13h; on each frame the CRTC Offset halves 100 to
// 160 lines down, and plain writes go, before and after that, to plane
// offsets that rows below it read. Under the halved offset those rows read
// them many lines sooner than a frame begun with it would.
void layout_program() {
  pc::Regs r = {};
  r.ax = 0x0013;
  pc::intcall(0x10, r);
  pc::outw(0x3C4, 0x0604);  // Memory Mode: chain 4 and odd/even off
  pc::outw(0x3C4, 0x0F02);  // Map Mask: all planes
  constexpr uint16_t kRegion = 20800, kRegionSize = 192;  // 12 blocks
  for (int frame = 0; frame < 16; frame++) {
    while (!(pc::inb(0x3DA) & 0x08)) {
    }
    pc::outw(0x3D4, 0x2813);  // Offset: mode 13h's
    while (pc::inb(0x3DA) & 0x08) {
    }
    for (int pass = 0; pass < 4; pass++)
      for (uint16_t k = 0; k < kRegionSize; k++)
        pc::pokeb(0xA000, (uint16_t)(kRegion + k), (uint8_t)(frame + pass));
    // Down the screen by the display enable's edges.
    for (int line = 0; line < 100 + frame * 4; line++) {
      while (!(pc::inb(0x3DA) & 0x01)) {
      }
      while (pc::inb(0x3DA) & 0x01) {
      }
    }
    pc::outw(0x3D4, 0x1413);  // Offset halved
    for (int pass = 0; pass < 80; pass++)
      for (uint16_t k = 0; k < kRegionSize; k++)
        pc::pokeb(0xA000, (uint16_t)(kRegion + k),
                  (uint8_t)(frame * 31 + pass * 3 + k));
  }
  r.ax = 0x0003;
  pc::intcall(0x10, r);
}
void no_reset() {}

struct Case {
  const char* name;
  const char* program;  // one of vgapc's, or null for fill_program
  const char* tail;
  // Keys: an untimed one where `at` is 0. Without keys, Enter comes by
  // itself.
  struct TypedKey {
    uint16_t code;
    emu::Time at;
  };
  std::vector<TypedKey> keys;
  emu::Time time_limit;
  void (*own)() = nullptr;  // the test's program where `program` is null
};

// The 18-byte header of a 24-bit picture of image type `type`.
Bytes tga_header(uint8_t type, int w, int h) {
  Bytes b(18, 0);
  b[2] = type;
  b[12] = (uint8_t)w;
  b[13] = (uint8_t)(w >> 8);
  b[14] = (uint8_t)h;
  b[15] = (uint8_t)(h >> 8);
  b[16] = 24;
  return b;
}

// A run-length picture with runs and raw packets, bottom row first.
Bytes rle_picture(int w, int h) {
  Bytes b = tga_header(10, w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w;) {
      int n = std::min(w - x, 1 + (x * 7 + y) % 23);
      if ((x + y) % 3 == 0) {
        b.push_back((uint8_t)(0x80 | (n - 1)));
        b.push_back((uint8_t)(x * 255 / w));
        b.push_back((uint8_t)(y * 255 / h));
        b.push_back((uint8_t)(x ^ y));
      } else {
        b.push_back((uint8_t)(n - 1));
        for (int i = 0; i < n; i++) {
          b.push_back((uint8_t)((x + i) * 3));
          b.push_back((uint8_t)(y * 2 + i));
          b.push_back((uint8_t)(255 - x - i));
        }
      }
      x += n;
    }
  }
  return b;
}

// An uncompressed picture of smooth ramps, for HUEBLEND.
Bytes raw_picture(int w, int h) {
  Bytes b = tga_header(2, w, h);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      b.push_back((uint8_t)(x * 255 / w));
      b.push_back((uint8_t)(y * 255 / h));
      b.push_back((uint8_t)((x + y) * 2));
    }
  }
  return b;
}

class Exactness : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/exactness_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir_ = tmpl;
    Bytes pic = rle_picture(320, 200);
    std::ofstream(dir_ + "/PIC.TGA", std::ios::binary)
        .write((const char*)pic.data(), (std::streamsize)pic.size());
    Bytes logo = raw_picture(200, 120);
    std::ofstream(dir_ + "/LOGO.TGA", std::ios::binary)
        .write((const char*)logo.data(), (std::streamsize)logo.size());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Outcome Run(const Case& c, bool reference, emu::Pixels pixels) {
    Outcome o;
    emu::Machine m;
    m.set_reference_path(reference);
    m.power_on();
    m.set_time_limit(c.time_limit ? c.time_limit : 60 * emu::kSecond);
    m.dos.set_root(dir_);
    m.dos.set_current(dir_);
    m.keys.set_auto_enter(true);
    for (const Case::TypedKey& t : c.keys) {
      emu::Key k;
      k.code = t.code;
      k.timed = t.at != 0;
      k.at = t.at;
      m.keys.push(k);
    }
    m.vga.set_pixels(pixels);
    auto ask_for = [&](int back) {
      const emu::Frame* f = m.vga.recent_graphics_frame(back);
      if (f)
        o.asked.push_back(Seen{f->number, 0, f->start, f->start_address,
                               f->width, f->height, hash(f->rgb)});
    };
    auto ask = [&] {
      ask_for(0);
      ask_for(1);
    };
    m.vga.set_frame_sink([&](const emu::Frame& f) {
      // Frames put off have no pixels yet when they pass; each is asked for
      // as the one before the next, after a frame's time of writes.
      uint64_t h = pixels == emu::Pixels::kAsScanned ? hash(f.rgb) : 0;
      o.frames.push_back(Seen{f.number, m.now(), f.start, f.start_address,
                              f.width, f.height, h});
      if (pixels == emu::Pixels::kOnDemand) ask_for(1);
    });
    m.on_key_consumed = ask;
    void (*entry)() = c.own ? c.own : fill_program;
    void (*reset)() = no_reset;
    if (c.program) {
      const vgapc::Program* p = vgapc::find_program(c.program);
      entry = p->entry;
      reset = p->reset;
    }
    reset();
    o.result = emu::run_program(m, entry, c.tail);
    ask();
    o.end = m.now();
    o.irq0 = m.irq0_delivered;
    for (int p = 0; p < 4; p++)
      o.planes.insert(o.planes.end(), m.vga.plane(p), m.vga.plane(p) + 65536);
    return o;
  }

  std::string dir_;
};

constexpr uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kX = 0x2D78;

const Case kCases[] = {
    {"colchart", "colchart", "", {}, 0},
    {"hueblend", "hueblend", " LOGO.TGA", {}, 0},
    {"rleview to the end", "rleview", " PIC.TGA", {}, 0},
    {"rleview with Esc in the middle of the drawing", "rleview", " PIC.TGA",
     {{kEnter, emu::kSecond / 5}, {kEsc, emu::kSecond * 6 / 10}}, 0},
    {"rleview stopped by the time limit while drawing", "rleview", " PIC.TGA",
     {}, emu::kSecond * 14 / 10 + 1234567},
    // The timed key comes up once the untimed one is struck, already due.
    {"timer edges during fills, IRQ 0 held and let go, DAC changes in "
     "mid-frame, timing changes, keys", nullptr, "", {{kX, 0}, {kEsc, 1}}, 0},
    {"plain planar writes around a CRTC Offset change in mid-frame", nullptr,
     "", {}, 0, layout_program},
};

TEST_F(Exactness, FastPathsMatchThePlainPath) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Outcome plain = Run(c, true, emu::Pixels::kAsScanned);
    ASSERT_GT(plain.frames.size(), 10u);
    std::map<uint64_t, uint64_t> pixels_of;
    for (const Seen& s : plain.frames) pixels_of[s.number] = s.pixels;

    for (emu::Pixels px : {emu::Pixels::kAsScanned, emu::Pixels::kOnDemand,
                           emu::Pixels::kNever}) {
      SCOPED_TRACE(px == emu::Pixels::kAsScanned  ? "pixels as scanned"
                   : px == emu::Pixels::kOnDemand ? "pixels on demand"
                                                  : "no pixels");
      Outcome fast = Run(c, false, px);
      EXPECT_EQ(fast.result.stop, plain.result.stop);
      EXPECT_EQ(fast.result.exit_code, plain.result.exit_code);
      EXPECT_EQ(fast.end, plain.end);
      EXPECT_EQ(fast.irq0, plain.irq0);
      EXPECT_TRUE(fast.planes == plain.planes) << "display memory differs";
      ASSERT_EQ(fast.frames.size(), plain.frames.size());
      size_t differ = 0;
      for (size_t i = 0; i < fast.frames.size(); i++) {
        Seen want = plain.frames[i];
        if (px != emu::Pixels::kAsScanned) want.pixels = 0;
        if (!(fast.frames[i] == want)) differ++;
      }
      EXPECT_EQ(differ, 0u) << "frames that differ, of "
                            << fast.frames.size();
      if (px == emu::Pixels::kOnDemand) {
        ASSERT_GT(fast.asked.size(), plain.asked.size());
        for (const Seen& s : fast.asked)
          EXPECT_EQ(s.pixels, pixels_of[s.number]) << "frame " << s.number;
      } else if (px == emu::Pixels::kAsScanned) {
        EXPECT_TRUE(fast.asked == plain.asked);
      }
    }
  }
}

}  // namespace
