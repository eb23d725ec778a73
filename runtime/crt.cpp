#include "runtime/crt.h"

#include "platform/pc.h"
#include "runtime/system.h"
#include "runtime/vectors.h"

namespace crt {

State state;

namespace {

constexpr uint8_t kVideoInt = 0x10;
constexpr uint8_t kSetMode = 0x00;
constexpr uint8_t kTeletype = 0x0E;
constexpr uint8_t kGetMode = 0x0F;
constexpr uint8_t kKeyboardInt = 0x16;
constexpr uint8_t kReadKeystroke = 0x00;
constexpr uint8_t kKeystrokeStatus = 0x01;
constexpr uint8_t kCtrlBreakVector = 0x1B;
constexpr uint8_t kColourText = 3;
constexpr uint8_t kMonoText = 7;
constexpr uint8_t kTextAttribute = 0x07;  // teletype colour in graphics modes
constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kSetCursor = 0x02;
constexpr uint8_t kGetCursor = 0x03;
constexpr uint8_t kWriteCharOnly = 0x0A;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;

// The BIOS keyboard handler calls int 1Bh on Ctrl-Break, then puts 0000h in
// the key buffer.
pc::FarAddr CtrlBreakHandler(pc::Regs&) {
  state.BreakHit = true;
  return 0;
}

bool BiosKeyWaiting() {
  pc::Regs r = {};
  r.ah = kKeystrokeStatus;
  pc::intcall(kKeyboardInt, r);
  return !r.zero;
}

uint16_t BiosReadKey() {
  pc::Regs r = {};
  r.ah = kReadKeystroke;
  pc::intcall(kKeyboardInt, r);
  return r.ax;
}

// Emptying the buffer first keeps the break's 0000h and ^C from the shell.
void TestBreak() {
  if (!state.BreakHit && !rt::state.BreakHit) return;
  state.BreakHit = false;
  rt::state.BreakHit = false;
  state.ScanCode = 0;
  while (BiosKeyWaiting()) BiosReadKey();
  rt::Halt(rt::kBreakExitCode);
}

void Teletype(uint8_t c) {
  pc::Regs r = {};
  r.ah = kTeletype;
  r.al = c;
  r.bh = state.ActivePage;
  r.bl = kTextAttribute;
  pc::intcall(kVideoInt, r);
}

// Takes the last echoed character off the screen: the cursor goes back one
// cell, to the end of the row above at the left edge, and that cell is
// blanked without moving the cursor again.
void EraseBack() {
  pc::Regs r = {};
  r.ah = kGetMode;
  pc::intcall(kVideoInt, r);
  uint8_t columns = r.ah;
  r = {};
  r.ah = kGetCursor;
  r.bh = state.ActivePage;
  pc::intcall(kVideoInt, r);
  uint8_t row = r.dh, column = r.dl;
  if (column > 0) {
    column--;
  } else if (row > 0) {
    row--;
    column = (uint8_t)(columns - 1);
  }
  r = {};
  r.ah = kSetCursor;
  r.bh = state.ActivePage;
  r.dh = row;
  r.dl = column;
  pc::intcall(kVideoInt, r);
  r = {};
  r.ah = kWriteCharOnly;
  r.al = ' ';
  r.bh = state.ActivePage;
  r.cx = 1;
  pc::intcall(kVideoInt, r);
}

}  // namespace

void CrtInit() {
  pc::Regs r = {};
  r.ah = kGetMode;
  pc::intcall(kVideoInt, r);
  uint8_t mode = r.al & 0x7F;  // bit 7: the last mode set kept memory
  state.ActivePage = r.bh;
  if (mode > kColourText && mode != kMonoText) TextMode(kColourText);
  rt::TakeVector(kCtrlBreakVector, CtrlBreakHandler);
}

void Write(const char* s) {
  TestBreak();
  while (*s) Teletype((uint8_t)*s++);
}

void WriteChar(uint8_t c) {
  TestBreak();
  Teletype(c);
}

void WriteLn(const char* s) {
  Write(s);
  Teletype('\r');
  Teletype('\n');
}

void WriteLn() { WriteLn(""); }

void WriteNum(uint32_t value, uint8_t width) {
  TestBreak();
  char digits[10];  // 4294967295 has ten
  uint8_t n = 0;
  do {
    digits[n++] = (char)('0' + value % 10);
    value /= 10;
  } while (value);
  for (uint8_t i = n; i < width; i++) Teletype(' ');
  while (n) Teletype((uint8_t)digits[--n]);
}

bool KeyPressed() {
  TestBreak();
  if (state.ScanCode) return true;
  return BiosKeyWaiting();
}

uint8_t ReadKey() {
  TestBreak();
  if (state.ScanCode) {
    uint8_t scan = state.ScanCode;
    state.ScanCode = 0;
    return scan;
  }
  uint16_t key = BiosReadKey();
  uint8_t ascii = (uint8_t)key;
  if (ascii == 0) state.ScanCode = (uint8_t)(key >> 8);
  if (ascii == kCtrlC) state.BreakHit = true;
  return ascii;
}

void ReadLn(rt::String& line) {
  line.Length = 0;
  for (;;) {
    uint8_t c = ReadKey();  // Ctrl-C and Ctrl-Break end the program here
    if (c == 0) {
      if (state.ScanCode) ReadKey();  // an extended key goes whole
    } else if (c == kEnter) {
      Teletype('\r');
      Teletype('\n');
      return;
    } else if (c == kBackspace) {
      if (line.Length) {
        line.Length--;
        EraseBack();
      }
    } else if (c == kEsc) {
      while (line.Length) {
        line.Length--;
        EraseBack();
      }
    } else if (c >= ' ' && line.Length < kLineMax) {
      line.Chars[line.Length++] = (char)c;
      Teletype(c);
    }
  }
}

void TextMode(uint8_t mode) {
  pc::Regs r = {};
  r.ah = kSetMode;
  r.al = mode;
  pc::intcall(kVideoInt, r);
  state.ActivePage = 0;
}

}  // namespace crt
