// The live front end's parts that need no display: terminal bytes as keys,
// the window's picture placement, the console font, the text screen, the
// keyboard's live mode and where terminal pictures go and how large.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "emu/machine.h"
#include "vgapc/picture/font.h"
#include "vgapc/picture/text_screen.h"
#include "vgapc/run/live.h"
#include "vgapc/run/screen_scale.h"
#include "vgapc/terminal/terminal.h"
#include "vgapc/terminal/terminal_picture.h"
#include "vgapc/terminal/terminal_view.h"
#include "vgapc/window/window.h"

namespace {

std::vector<emu::Key> decode(const std::string& bytes, bool settled = true) {
  vgapc::TerminalDecoder d;
  d.feed((const uint8_t*)bytes.data(), bytes.size());
  std::vector<emu::Key> keys;
  d.take(&keys, settled);
  return keys;
}

TEST(TerminalDecoder, BytesAndEscapeSequencesBecomePcKeys) {
  struct Case {
    const char* bytes;
    std::vector<uint16_t> codes;  // 0xFFFF for Ctrl-Break
  } cases[] = {
      {"aZ 1", {0x1E61, 0x2C5A, 0x3920, 0x0231}},
      {"\r", {0x1C0D}},
      {"\n", {0x1C0D}},
      {"\x7f", {0x0E08}},
      {"\x08", {0x0E08}},
      {"\t", {0x0F09}},
      {"\x1b", {0x011B}},
      {"\x03", {0xFFFF}},
      {"\x01", {0x1E01}},  // Ctrl-A
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {0x48E0, 0x50E0, 0x4DE0, 0x4BE0}},
      {"\x1bOA\x1bOH\x1bOF", {0x48E0, 0x47E0, 0x4FE0}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~", {0x47E0, 0x4FE0, 0x47E0, 0x4FE0}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x52E0, 0x53E0, 0x49E0, 0x51E0}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
      {"\x1b[15~\x1b[17~\x1b[21~\x1b[24~", {0x3F00, 0x4000, 0x4400, 0x8600}},
      {"\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},  // Linux console F1, F5
      {"\x1b[1;5C", {0x4DE0}},                // modifiers ignored
      {"\x1b[99~x", {0x2D78}},                // unknown sequence dropped
      {"\x1bx", {0x011B, 0x2D78}},            // Esc, then a key
      {"\xc3\xa9!", {0x0221}},                // no PC key for UTF-8 bytes
  };
  for (const Case& c : cases) {
    std::vector<emu::Key> keys = decode(c.bytes);
    std::vector<uint16_t> got;
    for (const emu::Key& k : keys) got.push_back(k.ctrl_break ? 0xFFFF : k.code);
    EXPECT_EQ(c.codes, got) << "bytes: " << testing::PrintToString(c.bytes);
  }
}

// A character DOS cannot take is refused once, whole, also when its bytes
// come in two reads; the keys around it go through.
TEST(TerminalDecoder, RefusesEachCharacterBeyondAsciiOnce) {
  vgapc::TerminalDecoder d;
  std::vector<emu::Key> keys;
  d.feed((const uint8_t*)"a\xc3", 2);
  d.take(&keys, false);
  EXPECT_EQ(0, d.take_refused());  // the rest of the character may come
  d.feed((const uint8_t*)"\xa9\xe2\x82\xac\xf0\x9f\x99\x82" "b", 9);
  d.take(&keys, false);
  EXPECT_EQ(3, d.take_refused());  // e acute, the euro sign, an emoji
  EXPECT_EQ(0, d.take_refused());
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(0x1E61, keys[0].code);
  EXPECT_EQ(0x3062, keys[1].code);
}

TEST(TerminalDecoder, HoldsAnUnfinishedSequenceUntilItIsCompleteOrSettled) {
  vgapc::TerminalDecoder d;
  std::vector<emu::Key> keys;
  d.feed((const uint8_t*)"a\x1b", 2);
  d.take(&keys, false);
  ASSERT_EQ(1u, keys.size());  // the 'a'; the Esc may start a sequence
  EXPECT_TRUE(d.holding());
  d.feed((const uint8_t*)"[2", 2);
  d.take(&keys, false);
  EXPECT_EQ(1u, keys.size());
  d.feed((const uint8_t*)"~", 1);
  d.take(&keys, false);
  ASSERT_EQ(2u, keys.size());
  EXPECT_EQ(0x52E0, keys[1].code);  // Ins
  EXPECT_FALSE(d.holding());

  // A lone Esc that stays alone is the Esc key.
  d.feed((const uint8_t*)"\x1b", 1);
  d.take(&keys, false);
  EXPECT_EQ(2u, keys.size());
  d.take(&keys, true);
  ASSERT_EQ(3u, keys.size());
  EXPECT_EQ(0x011B, keys[2].code);
}

TEST(WindowPlacement, FourToThreeCentredAndIntegerScale) {
  struct Case {
    int ww, wh, pw, ph;
    bool integer;
    vgapc::Placement want;
  } cases[] = {
      {960, 720, 320, 200, false, {0, 0, 960, 720}},
      {960, 720, 320, 400, false, {0, 0, 960, 720}},
      {1000, 600, 320, 200, false, {100, 0, 800, 600}},
      {800, 900, 640, 400, false, {0, 150, 800, 600}},
      // Whole multiples of the 4:3 size as wide as the mode: 320 x 240
      // for both 320-column screens, 720 x 540 for text.
      {960, 720, 320, 200, true, {0, 0, 960, 720}},
      {1280, 1024, 320, 200, true, {0, 32, 1280, 960}},
      {1600, 1200, 320, 400, true, {0, 0, 1600, 1200}},
      {960, 720, 720, 400, true, {120, 90, 720, 540}},
      {1000, 1000, 640, 480, true, {180, 260, 640, 480}},
      // Too small for one: as large as fits at 4:3.
      {100, 100, 320, 200, true, {0, 12, 100, 75}},
      {0, 0, 320, 200, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    vgapc::Placement p =
        vgapc::place_picture(c.ww, c.wh, c.pw, c.ph, c.integer);
    EXPECT_EQ(c.want.x, p.x) << c.ww << "x" << c.wh << " " << c.pw;
    EXPECT_EQ(c.want.y, p.y) << c.ww << "x" << c.wh << " " << c.pw;
    EXPECT_EQ(c.want.w, p.w) << c.ww << "x" << c.wh << " " << c.pw;
    EXPECT_EQ(c.want.h, p.h) << c.ww << "x" << c.wh << " " << c.pw;
  }
}

// A file of the screen at 4:3: every screen pixel a block of whole output
// pixels, the blocks as even as whole pixels allow, no colour mixed.
TEST(ScreenScale, EachPixelBecomesABlockOfTheFourToThreePicture) {
  struct Case {
    int w, h, out_w, out_h;
  } cases[] = {
      {320, 200, 640, 480}, {320, 400, 640, 480}, {640, 480, 640, 480},
      {640, 350, 640, 480}, {720, 400, 720, 540},
  };
  for (const Case& c : cases) {
    vgapc::Picture p;
    p.width = c.w;
    p.height = c.h;
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        p.rgb.insert(p.rgb.end(), {(uint8_t)x, (uint8_t)(x >> 8 | y >> 8 << 4),
                                   (uint8_t)y});
    vgapc::Picture none = vgapc::scale_screen(p, vgapc::PngScale::kNone);
    EXPECT_EQ(none.rgb, p.rgb);
    vgapc::Picture q = vgapc::scale_screen(p, vgapc::PngScale::kFourThree);
    ASSERT_EQ(q.width, c.out_w) << c.w << "x" << c.h;
    ASSERT_EQ(q.height, c.out_h) << c.w << "x" << c.h;
    // Count how many output columns and rows each screen pixel covers.
    std::vector<int> across(c.w), down(c.h);
    for (int x = 0; x < q.width; x++)
      across[q.rgb[x * 3] | (q.rgb[x * 3 + 1] & 15) << 8]++;
    for (int y = 0; y < q.height; y++) {
      const uint8_t* px = &q.rgb[(size_t)y * q.width * 3];
      down[px[2] | (px[1] >> 4) << 8]++;
    }
    int wide = c.out_w / c.w, high = c.out_h / c.h;
    for (int n : across) EXPECT_TRUE(n == wide || n == wide + 1) << n;
    for (int n : down) EXPECT_TRUE(n == high || n == high + 1) << n;
  }
}

// A PSF1 font of 256 glyphs, 16 rows high, each row of glyph g holding g;
// its Unicode table puts glyph 2 at U+263A (code page 437's byte 01h) and
// glyph 3 at 'A', and names 'B' only inside a sequence.
std::vector<uint8_t> small_psf1() {
  std::vector<uint8_t> d = {0x36, 0x04, 0x02, 16};
  for (int g = 0; g < 256; g++)
    for (int r = 0; r < 16; r++) d.push_back((uint8_t)g);
  auto u16 = [&](uint16_t v) {
    d.push_back((uint8_t)v);
    d.push_back((uint8_t)(v >> 8));
  };
  for (int g = 0; g < 256; g++) {
    if (g == 2) u16(0x263A);
    if (g == 3) {
      u16(0x0041);
      u16(0xFFFE);
      u16(0x0042);
    }
    u16(0xFFFF);
  }
  return d;
}

TEST(ConsoleFont, UnicodeTablePutsGlyphsAtTheirCodePage437Bytes) {
  vgapc::Font f;
  std::string error;
  ASSERT_TRUE(vgapc::parse_psf(small_psf1(), &f, &error)) << error;
  for (int r = 0; r < 16; r++) {
    EXPECT_EQ(2, f.glyph[0x01][r]);
    EXPECT_EQ(3, f.glyph['A'][r]);
    EXPECT_EQ(0, f.glyph[0x20][r]);
  }
  // 'B' is only part of a sequence, so it is missing: a hollow box.
  EXPECT_EQ(0x7E, f.glyph['B'][2]);

  std::vector<uint8_t> cut = small_psf1();
  cut.resize(2000);
  EXPECT_FALSE(vgapc::parse_psf(cut, &f, &error));
  EXPECT_FALSE(vgapc::parse_psf({1, 2, 3, 4, 5}, &f, &error));
}

TEST(ConsoleFont, TheInstalledFontHasTheCodePage437Glyphs) {
  vgapc::Font f;
  std::string error;
  if (!vgapc::load_default_font(&f, &error)) GTEST_SKIP() << error;
  // A full block, a box corner and a letter: different, and not blank.
  auto lit = [&](int c) {
    int n = 0;
    for (int r = 0; r < 16; r++) n += __builtin_popcount(f.glyph[c][r]);
    return n;
  };
  EXPECT_EQ(8 * 16, lit(0xDB));
  EXPECT_GT(lit(0xC9), 0);
  EXPECT_GT(lit('A'), 0);
  EXPECT_EQ(0, lit(0x20));
}

TEST(TextScreen, DrawsCharactersInTheirAttributeColours) {
  emu::Machine m;
  m.power_on();  // mode 03h
  // 'A' in bright white on blue at row 1, column 2, where the BIOS writes.
  uint32_t at = 0xB8000 + 2 * (80 * 1 + 2);
  m.write8(at, 'A');
  m.write8(at + 1, 0x1F);
  vgapc::Font f;
  for (int r = 0; r < 16; r++) f.glyph['A'][r] = 0x80;  // leftmost column
  vgapc::TextPicture t;
  vgapc::draw_text_screen(m.vga, f, vgapc::BlinkPhase{false, false}, &t);
  ASSERT_EQ(640, t.width);
  ASSERT_EQ(400, t.height);
  auto px = [&](int x, int y) {
    const uint8_t* p = &t.rgb[((size_t)y * t.width + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ((std::vector<int>{255, 255, 255}), px(16, 20));  // the dot
  EXPECT_EQ((std::vector<int>{0, 0, 170}), px(17, 20));     // blue around
  EXPECT_EQ((std::vector<int>{0, 0, 0}), px(40, 20));       // black beyond
}

TEST(TextScreen, CursorWhereTheBiosPutsItBlinkingAtTheVgaRate) {
  emu::Machine m;
  m.power_on();  // mode 03h: cursor lines 13 and 14 of 16
  pc::Regs r = {};
  r.ah = 0x02;  // set cursor position: row 3, column 5
  r.dh = 3;
  r.dl = 5;
  m.software_interrupt(0x10, r);
  vgapc::Font f;  // no glyphs: only the cursor is drawn
  auto lit = [&](vgapc::BlinkPhase phase, int x, int y) {
    vgapc::TextPicture t;
    vgapc::draw_text_screen(m.vga, f, phase, &t);
    return t.rgb[((size_t)y * t.width + x) * 3] != 0;
  };
  vgapc::BlinkPhase on{true, true}, off{false, true};
  EXPECT_TRUE(lit(on, 5 * 8 + 3, 3 * 16 + 14));
  EXPECT_FALSE(lit(on, 5 * 8 + 3, 3 * 16 + 10));  // above its lines
  EXPECT_FALSE(lit(on, 6 * 8 + 3, 3 * 16 + 14));  // the next cell
  EXPECT_FALSE(lit(off, 5 * 8 + 3, 3 * 16 + 14));

  // On for 16 frames, off for 16; blinking characters at half that rate.
  const struct {
    uint64_t frame;
    bool cursor, characters;
  } phases[] = {{0, 1, 1},  {15, 1, 1},  {16, 0, 1},  {31, 0, 1},
                {32, 1, 0}, {48, 0, 0}, {64, 1, 1}};
  for (const auto& p : phases) {
    vgapc::BlinkPhase b = vgapc::blink_phase(p.frame);
    EXPECT_EQ(p.cursor, b.cursor_on) << p.frame;
    EXPECT_EQ(p.characters, b.characters_on) << p.frame;
  }
}

TEST(LiveKeys, AWaitingProgramNeverStarvesAndTakesKeysAsTheyCome) {
  emu::Machine m;
  m.power_on();
  m.keys.set_live(true);
  EXPECT_NE(emu::kNever, m.keys.next_key_time(m));
  // A key typed after 5 s of waiting, by a frame sink as the front end
  // pushes it.
  bool pushed = false;
  m.vga.set_frame_sink([&](const emu::Frame&) {
    if (!pushed && m.now() >= 5 * emu::kSecond) {
      emu::Key k;
      k.code = 0x1E61;
      k.timed = true;
      k.at = m.now();
      m.keys.push(k);
      pushed = true;
    }
  });
  emu::RunResult r = emu::run_program(m, [] {
    pc::Regs in = {};
    in.ah = 0x00;
    pc::intcall(0x16, in);
    pc::Regs e = {};
    e.ax = 0x4C00 | (uint8_t)in.al;
    pc::intcall(0x21, e);
  }, "");
  EXPECT_EQ(emu::Stop::kExit, r.stop);
  EXPECT_EQ(0x61, r.exit_code);
  EXPECT_GE(m.now(), 5 * emu::kSecond);
}

TEST(LiveChoice, AWindowOrTheTerminalOnlyForAPerson) {
  vgapc::Options o;
  struct Case {
    const char* what;
    bool png, keys, headless, window, interactive, display;
    bool want_window, want_terminal;
  } cases[] = {
      {"piped, no display", 0, 0, 0, 0, 0, 0, 0, 0},
      {"piped, display", 0, 0, 0, 0, 0, 1, 0, 0},
      {"terminal, display", 0, 0, 0, 0, 1, 1, 1, 1},
      {"terminal, no display", 0, 0, 0, 0, 1, 0, 0, 1},
      {"terminal, --headless", 0, 0, 1, 0, 1, 1, 0, 1},
      {"terminal, --png", 1, 0, 0, 0, 1, 1, 0, 1},
      {"terminal, --keys", 0, 1, 0, 0, 1, 0, 0, 1},
      {"piped, --window", 0, 0, 0, 1, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    o.png = c.png ? "x.png" : "";
    o.keys_given = c.keys;
    o.headless = c.headless;
    o.window = c.window;
    vgapc::LiveChoice l = vgapc::choose_live(o, c.interactive, c.display);
    EXPECT_EQ(c.want_window, l.window) << c.what;
    EXPECT_EQ(c.want_terminal, l.terminal) << c.what;
  }
}

TEST(TerminalPicture, BoxIs4To3AndAsLargeAsFits) {
  const struct {
    int columns, rows, cell_w, cell_h;
    int want_columns, want_rows;
  } cases[] = {
      {100, 29, 0, 0, 77, 29},   // cells twice as high as wide: rows decide
      {80, 23, 0, 0, 61, 23},
      {40, 29, 0, 0, 40, 15},    // narrow: the columns decide
      {100, 29, 10, 20, 77, 29},
      {200, 50, 9, 18, 133, 50},
      {100, 29, 8, 8, 39, 29},   // square cells
      {1, 1, 0, 0, 1, 1},        // never smaller than a cell
      {0, 10, 0, 0, 0, 0},       // no terminal to draw in
  };
  for (const auto& c : cases) {
    vgapc::CellBox b =
        vgapc::fit_4_to_3(c.columns, c.rows, c.cell_w, c.cell_h);
    EXPECT_EQ(c.want_columns, b.columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(c.want_rows, b.rows) << c.columns << "x" << c.rows;
  }
}

TEST(TerminalPicture, DrawnWhereNoWindowShowsTheScreen) {
  using vgapc::TerminalPictures;
  const struct {
    TerminalPictures setting;
    bool window, terminal, want;
  } cases[] = {
      {TerminalPictures::kAuto, false, true, true},
      {TerminalPictures::kAuto, false, false, false},  // a pipe or a file
      {TerminalPictures::kAuto, true, true, false},    // the window shows it
      {TerminalPictures::kOn, false, false, true},
      {TerminalPictures::kOn, true, true, false},
      {TerminalPictures::kOff, false, true, false},
  };
  for (const auto& c : cases) {
    vgapc::Options o;
    o.terminal_pictures = c.setting;
    EXPECT_EQ(c.want,
              vgapc::terminal_pictures_wanted(o, c.window, c.terminal))
        << (int)c.setting << c.window << c.terminal;
  }
}

}  // namespace
