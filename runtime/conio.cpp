#include "runtime/conio.h"

#include <stdarg.h>

#include "platform/pc.h"

namespace conio {

State state;

namespace {

// BIOS data area fields that describe the text screen.
constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kPageStart = 0x4E;
constexpr uint16_t kCursorPositions = 0x50;  // per page: column, row
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kLastRow = 0x84;

constexpr uint16_t kColourText = 0xB800;
constexpr uint16_t kMonoText = 0xB000;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kBlankAttribute = 0x07;

// Where output goes, read from the BIOS data area once per print.
struct Screen {
  uint16_t segment;
  uint16_t page_start;
  uint8_t page;
  uint8_t columns;
  uint8_t rows;
  uint8_t column;
  uint8_t row;
};

Screen open_screen() {
  Screen s;
  s.segment = pc::peekb(kBiosData, kVideoMode) == kMonoMode ? kMonoText
                                                             : kColourText;
  s.page = pc::peekb(kBiosData, kActivePage);
  s.page_start = pc::peekw(kBiosData, kPageStart);
  uint16_t columns = pc::peekw(kBiosData, kColumns);
  s.columns = (uint8_t)(columns == 0 || columns > 255 ? 80 : columns);
  uint8_t last_row = pc::peekb(kBiosData, kLastRow);
  s.rows = (uint8_t)(last_row == 0 ? 25 : last_row + 1);
  uint16_t cursor =
      pc::peekw(kBiosData, (uint16_t)(kCursorPositions + 2 * (s.page & 7)));
  s.column = (uint8_t)cursor;
  s.row = (uint8_t)(cursor >> 8);
  // A cursor off the screen (left so by another writer) starts at its edge.
  if (s.column >= s.columns) s.column = (uint8_t)(s.columns - 1);
  if (s.row >= s.rows) s.row = (uint8_t)(s.rows - 1);
  return s;
}

void set_cursor(const Screen& s) {
  pc::Regs r = {};
  r.ah = 0x02;
  r.bh = s.page;
  r.dh = s.row;
  r.dl = s.column;
  pc::intcall(0x10, r);
}

void line_feed(Screen& s) {
  if (s.row + 1 < s.rows) {
    s.row++;
  } else {
    pc::Regs r = {};
    r.ax = 0x0601;  // scroll the whole screen up one line
    r.bh = kBlankAttribute;
    r.cx = 0;
    r.dh = (uint8_t)(s.rows - 1);
    r.dl = (uint8_t)(s.columns - 1);
    pc::intcall(0x10, r);
  }
  set_cursor(s);  // rows the cursor has left are final
}

void put(Screen& s, char c) {
  if (c == '\r') {
    s.column = 0;
    return;
  }
  if (c == '\n') {
    line_feed(s);
    return;
  }
  uint16_t cell = (uint16_t)(s.page_start + 2 * (s.row * s.columns + s.column));
  pc::pokeb(s.segment, cell, (uint8_t)c);  // the cell keeps its attribute
  if (++s.column == s.columns) {
    s.column = 0;
    line_feed(s);
  }
}

void put_string(Screen& s, const char* text) {
  if (!text) text = "(null)";
  while (*text) put(s, *text++);
}

void put_decimal(Screen& s, int value) {
  char digits[12];
  uint16_t n = 0;
  uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) put(s, '-');
  while (n) put(s, digits[--n]);
}

}  // namespace

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Screen s = open_screen();
  for (const char* f = format; *f; f++) {
    if (*f == '%' && f[1] == 's') {
      put_string(s, va_arg(args, const char*));
      f++;
    } else if (*f == '%' && f[1] == 'i') {
      put_decimal(s, va_arg(args, int));
      f++;
    } else if (*f == '%' && f[1] == '%') {
      put(s, '%');
      f++;
    } else {
      put(s, *f);
    }
  }
  set_cursor(s);
  va_end(args);
}

uint8_t key_pressed() {
  if (state.scan_pending) return 1;
  pc::Regs r = {};
  r.ah = 0x01;  // test for a key: never waits, never removes it
  pc::intcall(0x16, r);
  return r.zero ? 0 : 1;
}

uint8_t read_key() {
  if (state.scan_pending) {
    state.scan_pending = false;
    return state.pending_scan;
  }
  pc::Regs r = {};
  r.ah = 0x00;  // read a key, waiting for it; no echo
  pc::intcall(0x16, r);
  if (r.al == 0) {
    state.pending_scan = r.ah;
    state.scan_pending = true;
  }
  return r.al;
}

}  // namespace conio
