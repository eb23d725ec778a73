// The text mirror: rows go out once, as code page 437 glyphs in UTF-8, when
// the cursor leaves them, when they scroll away or at a mode set.
#include <gtest/gtest.h>
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "tests/unit/bios_calls.h"

namespace {

// Decodes one UTF-8 sequence; returns its code point, or -1 if `s` is not
// exactly one well-formed sequence.
long one_code_point(const std::string& s) {
  if (s.empty()) return -1;
  unsigned char c = (unsigned char)s[0];
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
  if (n == 0 || s.size() != n) return -1;
  long cp = n == 1 ? c : n == 2 ? (c & 0x1F) : (c & 0x0F);
  for (size_t i = 1; i < n; i++) {
    unsigned char d = (unsigned char)s[i];
    if ((d >> 6) != 2) return -1;
    cp = cp << 6 | (d & 0x3F);
  }
  return cp;
}

TEST(Cp437, EveryByteIsOneVisibleCodePoint) {
  std::set<long> seen;
  for (int c = 0; c < 256; c++) {
    long cp = one_code_point(emu::cp437_utf8((uint8_t)c));
    ASSERT_GE(cp, 0x20) << c;  // never a C0 control
    ASSERT_NE(0x7F, cp) << c;
    ASSERT_FALSE(cp >= 0x80 && cp < 0xA0) << c;  // nor a C1 control
    if (c != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "duplicate at " << c;
    }
  }
  struct Case {
    uint8_t byte;
    const char* glyph;
  };
  const Case cases[] = {{0x00, " "},  {0x01, "☺"}, {0x0A, "◙"},
                        {0x1B, "←"},  {0x41, "A"}, {0x7F, "⌂"},
                        {0x80, "Ç"},  {0xB0, "░"}, {0xC4, "─"},
                        {0xDB, "█"},  {0xE1, "ß"}, {0xFE, "■"}};
  for (const Case& k : cases) EXPECT_STREQ(k.glyph, emu::cp437_utf8(k.byte));
}

class Mirror : public ::testing::Test {
 protected:
  void SetUp() override {
    m.power_on();
    m.mirror.set_sink([this](const std::string& s) { out.push_back(s); });
  }
  pc::Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                 uint16_t dx = 0) {
    return biostest::int10(m, ax, bx, cx, dx);
  }
  void put(const std::string& s) {
    for (char c : s) m.bios.teletype(m, (uint8_t)c);
  }
  std::string all() const {
    std::string s;
    for (const std::string& line : out) s += line;
    return s;
  }
  emu::Machine m;
  std::vector<std::string> out;
};

TEST_F(Mirror, RowsGoOutWhenTheCursorLeavesThem) {
  put("Hello  ");
  EXPECT_TRUE(out.empty());
  put("\r\n");
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ("Hello\n", out[0]);  // trailing blanks dropped
  put("\r\nthird");
  EXPECT_EQ("Hello\n\n", all());  // the empty row went out as it was left
  m.mirror.flush(m);
  m.mirror.flush(m);  // a second flush writes nothing again
  EXPECT_EQ("Hello\n\nthird\n", all());
}

TEST_F(Mirror, ControlBytesInMemoryShowAsGlyphs) {
  const uint8_t row[] = {'a', 0x00, 'b', 0x07, 0x0A, 0x0D, 0x1B, 0xC4, 0x7F};
  for (size_t i = 0; i < sizeof row; i++)
    m.write8(0xB8000 + 2 * i, row[i]);
  put("\n");
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ("a b•◙♪←─⌂\n", out[0]);
}

TEST_F(Mirror, ScrolledRowsGoOutOnceAndInOrder) {
  std::string expect;
  for (int i = 0; i < 60; i++) {
    std::string line = "line " + std::to_string(i);
    put(line + "\r\n");
    expect += line + "\n";
  }
  EXPECT_EQ(expect, all());
  m.mirror.flush(m);
  EXPECT_EQ(expect, all());
}

TEST_F(Mirror, WholeScreenScrollFunctionLetsTheTopRowsOut) {
  put("one\r\ntwo\r\nthree");
  int10(0x0602, 0x0700, 0x0000, 0x184F);  // two lines up, whole screen
  EXPECT_EQ("one\ntwo\n", all());
  m.mirror.flush(m);
  EXPECT_EQ("one\ntwo\nthree\n", all());
}

TEST_F(Mirror, ModeSetsFlushAndStartOver) {
  put("before");
  int10(0x0013);
  EXPECT_EQ("before\n", all());
  put("in graphics\r\n");  // not a text screen: nothing mirrored
  int10(0x0003);
  EXPECT_EQ("before\n", all());
  put("after\r\n");
  EXPECT_EQ("before\nafter\n", all());
}

TEST_F(Mirror, ClearingTheScreenByScrollFlushesIt) {
  put("kept\r\n\r\nlast");
  int10(0x0600, 0x0700, 0x0000, 0x184F);
  EXPECT_EQ("kept\n\nlast\n", all());
  int10(0x0200, 0, 0, 0);  // home, as a clear-screen routine does
  put("new\r\n");
  EXPECT_EQ("kept\n\nlast\nnew\n", all());
}

TEST_F(Mirror, ProgramEndFlushesWhatIsLeft) {
  struct P {
    static void run() {
      pc::Regs r = {};
      for (const char* p = "bye"; *p; p++) {
        r.ax = (uint16_t)(0x0E00 | (uint8_t)*p);
        pc::intcall(0x10, r);
      }
    }
  };
  emu::run_program(m, P::run, "");
  EXPECT_EQ("bye\n", all());
}

}  // namespace

// At a terminal the row under the cursor is shown whenever the program
// asks for a key, redrawn in place as it changes, and goes out for good,
// newline and all, once the cursor leaves it.
TEST_F(Mirror, LiveRowIsShownAtKeyRequestsUntilTheCursorLeavesIt) {
  m.mirror.set_live(true);
  put("AB");
  m.mirror.key_requested(m);
  put("\b \b");  // the B rubbed out as a line editor does
  m.mirror.key_requested(m);
  m.mirror.key_requested(m);  // nothing new: nothing written
  put("C\r\n");
  m.mirror.key_requested(m);  // an empty row is not shown
  const std::vector<std::string> want = {"\rAB\x1b[K", "\rA\x1b[K",
                                         "\rAC\x1b[K\n"};
  EXPECT_EQ(want, out);
  out.clear();
  m.mirror.set_live(false);
  put("D");
  m.mirror.key_requested(m);
  put("\r\n");
  EXPECT_EQ(std::vector<std::string>{"D\n"}, out);
}
