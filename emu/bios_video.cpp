// BIOS video service (int 10h): mode calls, the cursor, teletype output,
// scrolling, characters at the cursor and the display combination code.
//
// Character output reaches the screen in the text modes. The emulated card
// has no character generator ROM, so in the graphics modes the cursor moves
// as usual but no glyph is drawn and nothing scrolls.
#include <stdint.h>

#include "emu/bios_data.h"

namespace emu {

namespace {

constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr uint8_t kPages = 8;

// Display combination code of a VGA with an analog colour display.
constexpr uint8_t kDccVgaColour = 0x08;

// The text screen of one page as the data area describes it.
struct TextPage {
  Machine& m;
  uint8_t page;
  bool text = false;
  int columns = 0, rows = 0;
  uint32_t base = 0;     // linear address of the page's first cell
  uint32_t limit = 0;    // first linear address past the text window

  TextPage(Machine& machine, uint8_t pg) : m(machine), page(pg) {
    uint8_t mode = bda::get8(m, bda::kVideoMode);
    columns = bda::get16(m, bda::kColumns);
    rows = bda::get8(m, bda::kRows) + 1;
    text = is_text_mode(mode) && page < kPages && columns > 0;
    uint32_t window = text_window(mode);
    uint32_t start = page == bda::get8(m, bda::kActivePage)
                         ? bda::get16(m, bda::kPageStart)
                         : (uint32_t)page * bda::get16(m, bda::kPageSize);
    base = window + start;
    limit = window + 0x8000;
  }
  // Cells outside the window are neither read nor written.
  uint32_t cell(int row, int col) const {
    return base + 2u * (uint32_t)(row * columns + col);
  }
  bool inside(int row, int col) const {
    return text && row >= 0 && row < rows && col >= 0 && col < columns &&
           cell(row, col) + 1 < limit;
  }
  uint8_t attr(int row, int col) const {
    return inside(row, col) ? m.read8(cell(row, col) + 1) : 0x07;
  }
  void put_char(int row, int col, uint8_t ch) {
    if (inside(row, col)) m.write8(cell(row, col), ch);
  }
  void put_cell(int row, int col, uint8_t ch, uint8_t a) {
    if (!inside(row, col)) return;
    m.write8(cell(row, col), ch);
    m.write8(cell(row, col) + 1, a);
  }
  // Moves the window's rows up (lines > 0) or down (lines < 0) by |lines|,
  // filling the rows that come free with blanks in `fill`; lines 0 or at
  // least the window's height blanks the window. Its memory cycles take
  // bus time, as a mode set's clearing does: two for a cell blanked, four
  // for a cell moved.
  void scroll(int top, int left, int bottom, int right, int lines,
              uint8_t fill) {
    if (!text) return;
    if (bottom >= rows) bottom = rows - 1;
    if (right >= columns) right = columns - 1;
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    int n = lines < 0 ? -lines : lines;
    if (n == 0 || n > height) n = height;
    bool up = lines >= 0;
    for (int i = 0; i < height; i++) {
      int row = up ? top + i : bottom - i;
      int from = up ? row + n : row - n;
      bool keep = up ? from <= bottom : from >= top;
      // A row that lies wholly inside the window moves or blanks at once,
      // with the same memory cycles as cell by cell.
      if (inside(row, left) && inside(row, right)) {
        uint32_t to = cell(row, left), cells = (uint32_t)(right - left + 1);
        if (keep && inside(from, left) && inside(from, right)) {
          m.vga.movsw(to, cell(from, left), cells, m.now());
          continue;
        }
        if (!keep) {
          // The character goes to the cell's first byte, even or odd.
          uint16_t blank = (to & 1) ? (uint16_t)(fill | ' ' << 8)
                                    : (uint16_t)(' ' | fill << 8);
          m.vga.fill(to, 2 * cells, blank, m.now());
          continue;
        }
      }
      for (int col = left; col <= right; col++) {
        if (keep && inside(from, col))
          put_cell(row, col, m.read8(cell(from, col)),
                   m.read8(cell(from, col) + 1));
        else
          put_cell(row, col, ' ', fill);
      }
    }
    int width = right - left + 1;
    m.advance((Time)(n * 2 + (height - n) * 4) * width * kMemCost);
  }
};

int cursor_row(Machine& m, uint8_t page) {
  return bda::get8(m, (uint16_t)(bda::kCursorPos + 2 * page + 1));
}
int cursor_col(Machine& m, uint8_t page) {
  return bda::get8(m, (uint16_t)(bda::kCursorPos + 2 * page));
}

// Cursor of `page` to (row, col): data area, and the CRT controller's cursor
// location when the page is on screen; the mirror learns of it.
void set_cursor(Machine& m, uint8_t page, int row, int col) {
  if (page >= kPages) return;
  bda::put8(m, (uint16_t)(bda::kCursorPos + 2 * page), (uint8_t)col);
  bda::put8(m, (uint16_t)(bda::kCursorPos + 2 * page + 1), (uint8_t)row);
  if (page != bda::get8(m, bda::kActivePage)) return;
  if (is_text_mode(bda::get8(m, bda::kVideoMode))) {
    uint16_t crtc = bda::get16(m, bda::kCrtcBase);
    uint16_t loc = (uint16_t)(bda::get16(m, bda::kPageStart) / 2 +
                              row * bda::get16(m, bda::kColumns) + col);
    m.io_out(crtc, kCrtcCursorHigh);
    m.io_out((uint16_t)(crtc + 1), (uint8_t)(loc >> 8));
    m.io_out(crtc, kCrtcCursorLow);
    m.io_out((uint16_t)(crtc + 1), (uint8_t)loc);
  }
  m.mirror.cursor_moved(m, row);
}

bool whole_screen(const TextPage& t, int top, int left, int bottom,
                  int right) {
  return t.page == bda::get8(t.m, bda::kActivePage) && top == 0 &&
         left == 0 && bottom >= t.rows - 1 && right >= t.columns - 1;
}

void scroll_function(Machine& m, pc::Regs& r, bool up) {
  TextPage t(m, bda::get8(m, bda::kActivePage));
  int top = r.ch, left = r.cl, bottom = r.dh, right = r.dl;
  if (!t.text) return;
  if (up && whole_screen(t, top, left, bottom, right) && r.al != 0 &&
      r.al < t.rows) {
    // One line at a time, so that the mirror sees each row leave the top.
    for (int i = 0; i < r.al; i++) {
      m.mirror.scrolled(m);
      t.scroll(top, left, bottom, right, 1, r.bh);
    }
    return;
  }
  if (whole_screen(t, top, left, bottom, right)) m.mirror.flush(m);
  t.scroll(top, left, bottom, right, up ? r.al : -(int)r.al, r.bh);
}

// Writes ch with or without an attribute `count` times from the cursor,
// leaving the cursor where it is; the run stops at the end of the page.
void write_chars(Machine& m, pc::Regs& r, bool with_attr) {
  TextPage t(m, r.bh);
  if (!t.text) return;
  int row = cursor_row(m, r.bh), col = cursor_col(m, r.bh);
  for (uint16_t i = 0; i < r.cx && row < t.rows; i++) {
    if (with_attr)
      t.put_cell(row, col, r.al, r.bl);
    else
      t.put_char(row, col, r.al);
    if (++col >= t.columns) {
      col = 0;
      row++;
    }
  }
}

}  // namespace

void Bios::teletype(Machine& m, uint8_t ch) {
  uint8_t page = bda::get8(m, bda::kActivePage);
  if (page >= kPages) return;
  TextPage t(m, page);
  int rows = t.rows > 0 ? t.rows : 25;
  int columns = t.columns > 0 ? t.columns : 80;
  int row = cursor_row(m, page), col = cursor_col(m, page);
  bool line_feed = false;
  switch (ch) {
    case 0x07:  // bell: no speaker here
      return;
    case 0x08:
      if (col > 0) col--;
      break;
    case 0x0A:
      line_feed = true;
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      // The glyph goes in; the cell keeps its attribute.
      t.put_char(row, col, ch);
      if (++col >= columns) {
        col = 0;
        line_feed = true;
      }
      break;
  }
  if (line_feed) {
    if (row + 1 < rows) {
      row++;
    } else if (t.text) {
      // The new bottom line takes the attribute under the cursor.
      uint8_t fill = t.attr(row, col);
      m.mirror.scrolled(m);
      t.scroll(0, 0, rows - 1, columns - 1, 1, fill);
    }
  }
  set_cursor(m, page, row, col);
}

void Bios::int10(Machine& m, pc::Regs& r) {
  switch (r.ah) {
    case 0x00:
      set_mode(m, r.al);
      break;
    case 0x02:
      set_cursor(m, r.bh, r.dh, r.dl);
      break;
    case 0x03:
      if (r.bh >= kPages) break;
      r.dh = (uint8_t)cursor_row(m, r.bh);
      r.dl = (uint8_t)cursor_col(m, r.bh);
      r.cx = bda::get16(m, bda::kCursorShape);
      break;
    case 0x06:
    case 0x07:
      scroll_function(m, r, r.ah == 0x06);
      break;
    case 0x08: {
      TextPage t(m, r.bh);
      int row = cursor_row(m, r.bh), col = cursor_col(m, r.bh);
      if (t.inside(row, col)) {
        r.al = m.read8(t.cell(row, col));
        r.ah = m.read8(t.cell(row, col) + 1);
      } else {
        r.ax = 0;  // no character generator to match a glyph against
      }
      break;
    }
    case 0x09:
    case 0x0A:
      write_chars(m, r, r.ah == 0x09);
      break;
    case 0x0E:
      teletype(m, r.al);
      break;
    case 0x0F:
      r.al = (uint8_t)(bda::get8(m, bda::kVideoMode) |
                       (bda::get8(m, bda::kVideoCtl) & 0x80));
      r.ah = (uint8_t)bda::get16(m, bda::kColumns);
      r.bh = bda::get8(m, bda::kActivePage);
      break;
    case 0x1A:
      // Only a VGA BIOS has the display combination call; the older ones
      // return with the registers untouched.
      if (r.al == 0x00 && adapter_ == Adapter::kVga) {
        r.al = 0x1A;
        r.bl = kDccVgaColour;
        r.bh = 0x00;
      }
      break;
    default:
      break;  // not offered: registers as they came
  }
}

}  // namespace emu
