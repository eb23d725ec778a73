// The text-screen services of int 10h on the emulated machine: cursor,
// teletype, scrolling windows, characters at the cursor and the display
// combination code.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>

#include "emu/machine.h"
#include "tests/unit/bios_calls.h"

namespace {

class BiosVideo : public ::testing::Test {
 protected:
  void SetUp() override { m.power_on(); }

  pc::Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                 uint16_t dx = 0) {
    return biostest::int10(m, ax, bx, cx, dx);
  }
  void put(const std::string& s) {
    for (char c : s) int10(0x0E00 | (uint8_t)c);
  }
  void locate(int row, int col) { int10(0x0200, 0, 0, (uint16_t)(row << 8 | col)); }
  int row() { return int10(0x0300).dh; }
  int col() { return int10(0x0300).dl; }
  // Character and attribute of a cell as the planes hold them.
  uint8_t ch(int r, int c) { return m.vga.plane(0)[2 * (r * 80 + c)]; }
  uint8_t attr(int r, int c) { return m.vga.plane(1)[2 * (r * 80 + c)]; }
  std::string text(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += (char)ch(r, c + i);
    return s;
  }
  // Every cell of the screen gets a character naming its row (A, B, ...)
  // and an attribute naming its column.
  void fill_screen() {
    for (int r = 0; r < 25; r++)
      for (int c = 0; c < 80; c++) {
        locate(r, c);
        int10(0x0900 | (uint8_t)('A' + r), (uint8_t)c, 1);
      }
  }

  emu::Machine m;
};

TEST_F(BiosVideo, TeletypeControlsAndWrap) {
  put("AB\r\nC");
  EXPECT_EQ("AB", text(0, 0, 2));
  EXPECT_EQ('C', ch(1, 0));
  EXPECT_EQ(1, row());
  EXPECT_EQ(1, col());

  put("\b\b\bX");  // back to the left edge and no further
  EXPECT_EQ('X', ch(1, 0));
  put("\a");  // bell: nothing on screen, cursor stays
  EXPECT_EQ(' ', ch(1, 1));
  EXPECT_EQ(1, col());

  locate(2, 78);
  put("123");  // wraps to the next row's start
  EXPECT_EQ("12", text(2, 78, 2));
  EXPECT_EQ('3', ch(3, 0));
  EXPECT_EQ(3, row());
  EXPECT_EQ(1, col());

  // The cursor is where the CRT controller shows it.
  uint16_t loc = (uint16_t)(m.vga.crtc_reg(0x0E) << 8 | m.vga.crtc_reg(0x0F));
  EXPECT_EQ(3 * 80 + 1, loc);
}

TEST_F(BiosVideo, TeletypeKeepsTheCellAttribute) {
  int10(0x0941, 0x001E, 3);  // "AAA" yellow on blue at the cursor
  put("xy");
  EXPECT_EQ("xyA", text(0, 0, 3));
  EXPECT_EQ(0x1E, attr(0, 0));
  EXPECT_EQ(0x1E, attr(0, 1));
}

TEST_F(BiosVideo, LineFeedOnTheBottomRowScrolls) {
  fill_screen();
  locate(24, 5);
  int10(0x0A5A, 0, 1);  // 'Z' under the cursor, attribute 5 kept
  put("\n");
  EXPECT_EQ(24, row());
  EXPECT_EQ(5, col());
  EXPECT_EQ('B', ch(0, 0));  // row B moved to the top
  EXPECT_EQ('Y', ch(23, 0));
  EXPECT_EQ('Z', ch(23, 5));
  // The new bottom row is blank in the attribute that was under the cursor.
  for (int c = 0; c < 80; c++) {
    ASSERT_EQ(' ', ch(24, c));
    ASSERT_EQ(5, attr(24, c));
  }
}

TEST_F(BiosVideo, ScrollWindows) {
  struct Case {
    const char* name;
    uint16_t ax;                 // function and line count
    int top, left, bottom, right;
    // Expected row letter at (r, c) inside the window, '_' for a blank.
    char (*expect)(int r);
  };
  const Case cases[] = {
      {"up 2", 0x0602, 5, 10, 10, 20,
       [](int r) { return r <= 8 ? (char)('A' + r + 2) : '_'; }},
      {"down 2", 0x0702, 5, 10, 10, 20,
       [](int r) { return r >= 7 ? (char)('A' + r - 2) : '_'; }},
      {"clear", 0x0600, 5, 10, 10, 20, [](int) { return '_'; }},
      {"more lines than rows", 0x0609, 5, 10, 10, 20,
       [](int) { return '_'; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fill_screen();
    int10(k.ax, 0x1F00, (uint16_t)(k.top << 8 | k.left),
          (uint16_t)(k.bottom << 8 | k.right));
    for (int r = 0; r < 25; r++)
      for (int c = 0; c < 80; c++) {
        bool inside = r >= k.top && r <= k.bottom && c >= k.left &&
                      c <= k.right;
        char e = inside ? k.expect(r) : (char)('A' + r);
        if (e == '_') {
          ASSERT_EQ(' ', ch(r, c)) << r << "," << c;
          ASSERT_EQ(0x1F, attr(r, c)) << r << "," << c;
        } else {
          ASSERT_EQ(e, ch(r, c)) << r << "," << c;
          ASSERT_EQ(c, attr(r, c)) << r << "," << c;  // attributes move too
        }
      }
  }
}

TEST_F(BiosVideo, ScrollWindowIsCutToTheScreen) {
  fill_screen();
  int10(0x0601, 0x0700, 0x1800, 0xFFFF);  // bottom row, right edge far off
  for (int c = 0; c < 80; c++) ASSERT_EQ(' ', ch(24, c));
  EXPECT_EQ('X', ch(23, 0));
  // Nothing was written past the screen's last cell.
  EXPECT_EQ(0x20, m.vga.plane(0)[2 * 2000]);
  EXPECT_EQ(0x07, m.vga.plane(1)[2 * 2000]);
}

TEST_F(BiosVideo, CharactersAtTheCursor) {
  locate(3, 76);
  int10(0x0931, 0x004F, 6);  // six '1' in white on red, past the row's end
  EXPECT_EQ("1111", text(3, 76, 4));
  EXPECT_EQ("11", text(4, 0, 2));
  EXPECT_EQ(0x4F, attr(4, 1));
  EXPECT_EQ(3, row());  // the cursor does not move
  EXPECT_EQ(76, col());

  int10(0x0A32, 0x0000, 2);  // '2' without changing the attribute
  EXPECT_EQ("22", text(3, 76, 2));
  EXPECT_EQ(0x4F, attr(3, 76));

  pc::Regs r = int10(0x0800);
  EXPECT_EQ(0x4F32, r.ax);

  // A run that would leave the page stops at its last cell.
  locate(24, 78);
  int10(0x0933, 0x0007, 10);
  EXPECT_EQ("33", text(24, 78, 2));
  EXPECT_EQ(0x20, m.vga.plane(0)[2 * 2000]);
}

TEST_F(BiosVideo, SetAndGetCursorPerPage) {
  locate(12, 34);
  EXPECT_EQ(12, row());
  EXPECT_EQ(34, col());
  int10(0x0200, 0x0100, 0, 0x0102);  // page 1: the data area only
  pc::Regs r = int10(0x0300, 0x0100);
  EXPECT_EQ(0x0102, r.dx);
  EXPECT_EQ(0x0607, r.cx);  // the text mode's cursor type
  EXPECT_EQ(12, row());     // page 0 unchanged
  uint16_t loc = (uint16_t)(m.vga.crtc_reg(0x0E) << 8 | m.vga.crtc_reg(0x0F));
  EXPECT_EQ(12 * 80 + 34, loc);
}

TEST_F(BiosVideo, DisplayCombinationCodePerAdapter) {
  struct Case {
    emu::Adapter adapter;
    bool answers;
  };
  const Case cases[] = {{emu::Adapter::kVga, true},
                        {emu::Adapter::kEga, false},
                        {emu::Adapter::kCga, false},
                        {emu::Adapter::kMda, false}};
  for (const Case& c : cases) {
    m.bios.set_adapter(c.adapter);
    pc::Regs r = int10(0x1A00, 0xFFFF);
    if (c.answers) {
      EXPECT_EQ(0x1A, r.al);
      EXPECT_EQ(0x0008, r.bx);  // VGA with analog colour, no alternate
    } else {
      // No such function: everything comes back as it went in.
      EXPECT_EQ(0x1A00, r.ax);
      EXPECT_EQ(0xFFFF, r.bx);
    }
  }
}

TEST_F(BiosVideo, UnknownFunctionsLeaveTheRegistersAlone) {
  for (uint8_t ah : {0x04, 0x0B, 0x11, 0x4F, 0xFF}) {
    pc::Regs r = int10((uint16_t)(ah << 8 | 0x12), 0x3456, 0x789A, 0xBCDE);
    EXPECT_EQ(ah << 8 | 0x12, r.ax);
    EXPECT_EQ(0x3456, r.bx);
    EXPECT_EQ(0x789A, r.cx);
    EXPECT_EQ(0xBCDE, r.dx);
  }
}

TEST_F(BiosVideo, GraphicsModeTeletypeMovesTheCursorOnly) {
  int10(0x0013);
  put("AB\r\n");
  EXPECT_EQ(1, row());
  EXPECT_EQ(0, col());
  for (int p = 0; p < 4; p++)
    for (int i = 0; i < 0x10000; i += 4) ASSERT_EQ(0, m.vga.plane(p)[i]);
}

}  // namespace
