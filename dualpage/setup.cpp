#include "dualpage/dualpage.h"
#include "dualpage/vga_regs.h"
#include "platform/pc.h"
#include "runtime/checks.h"
#include "runtime/crt.h"

namespace dualpage {

State state;

namespace {

constexpr uint8_t kVideoInt = 0x10;
constexpr uint8_t kMode640x480x16 = 0x12;
constexpr uint8_t kMode320x200x256 = 0x13;
constexpr uint8_t kColourText = 3;

void SetMode(uint8_t mode) {
  pc::Regs r = {};
  r.ah = 0x00;
  r.al = mode;
  pc::intcall(kVideoInt, r);
}

// Read-change-write of an indexed register, byte by byte.
void ChangeReg(uint16_t index_port, uint8_t index, uint8_t clear,
               uint8_t set) {
  pc::outb(index_port, index);
  uint8_t v = pc::inb((uint16_t)(index_port + 1));
  pc::outb((uint16_t)(index_port + 1), (uint8_t)((v & ~clear) | set));
}

// Palette entry n, every index and level range-tested as it is stored.
void SetEntry(int16_t n, int16_t red, int16_t green, int16_t blue) {
  state.PaletteTable[rt::RangeCheck(n, 0, 255)][0] =
      (uint8_t)rt::RangeCheck(red, 0, 255);
  state.PaletteTable[rt::RangeCheck(n, 0, 255)][1] =
      (uint8_t)rt::RangeCheck(green, 0, 255);
  state.PaletteTable[rt::RangeCheck(n, 0, 255)][2] =
      (uint8_t)rt::RangeCheck(blue, 0, 255);
}

}  // namespace

void DualPageInit() {
  state.GraphicsOn = false;
  state.SavedExitProc = rt::state.ExitProc;
  rt::state.ExitProc = DualPageExit;
  BuildTables();
}

void BuildTables() {
  state.ShowPhase = 0;
  state.ShowBase = 0;
  state.DrawBase = 0;

  for (int16_t p = 0; p <= 3; p++) {
    uint16_t offset = PageOffset[rt::RangeCheck(p, 0, 3)];
    state.StartRegs[rt::RangeCheck(p, 0, 3)].StartHigh =
        (uint16_t)((offset >> 8) * 256 + vga::kStartAddressHigh);
    offset = PageOffset[rt::RangeCheck(p, 0, 3)];
    state.StartRegs[rt::RangeCheck(p, 0, 3)].StartLow =
        (uint16_t)((offset & 0xFF) * 256 + vga::kStartAddressLow);
  }

  // Red-blue entries: 15 blue groups of 16 red levels; then the green ramp.
  int16_t n = 0;
  for (int16_t b = 0; b <= 14; b++) {
    for (int16_t r = 0; r <= 15; r++) {
      SetEntry(n, (int16_t)(r * 63 / 15), 0, (int16_t)(b * 63 / 14));
      n++;
    }
  }
  for (int16_t g = 0; g <= 15; g++) {
    SetEntry(n, 0, (int16_t)(g * 63 / 15), 0);
    n++;
  }
}

void LoadPalette(const PaletteEntries& table) {
  pc::outb(vga::kDacWriteIndex, 0);
  for (uint16_t i = 0; i < 256; i++) {
    pc::outb(vga::kDacData, table[i][0]);
    pc::outb(vga::kDacData, table[i][1]);
    pc::outb(vga::kDacData, table[i][2]);
  }
}

void SetDualMode() {
  state.GraphicsOn = true;
  // The planar mode set clears all four planes at once, pages 0 and 1 with
  // them; mode 13h then gives the timing and the registers changed below.
  SetMode(kMode640x480x16);
  SetMode(kMode320x200x256);

  ChangeReg(vga::kGcIndex, vga::kGraphicsMode, vga::kHostOddEven, 0);
  ChangeReg(vga::kGcIndex, vga::kMiscellaneous, vga::kChainOddEven, 0);
  ChangeReg(vga::kSeqIndex, vga::kMemoryMode, vga::kChain4, vga::kOddEvenOff);
  ChangeReg(vga::kCrtcIndex, vga::kUnderlineLocation, vga::kDoubleWord,
            vga::kUnderlineBit2);
  ChangeReg(vga::kCrtcIndex, vga::kModeControl, 0, vga::kByteMode);
  // Line compare 342h, beyond the last scan line: no split screen.
  pc::outw(vga::kCrtcIndex, 0x4200 | vga::kLineCompare);
  ChangeReg(vga::kCrtcIndex, vga::kOverflow, 0, vga::kLineCompare8);
  ChangeReg(vga::kCrtcIndex, vga::kMaxScanLine, vga::kStartVBlank9, 0);
  // Reading Input Status 1 sends the flip-flop to the index, whatever state
  // the mode set left it in.
  pc::inb(vga::kInputStatus1);
  pc::outb(vga::kAttrAddressData, vga::kAttrModeControlIndex);
  pc::outb(vga::kAttrAddressData, vga::kAttrModeControl);

  LoadPalette(state.PaletteTable);
}

void DualPageExit() {
  rt::state.ExitProc = state.SavedExitProc;
  if (state.GraphicsOn) crt::TextMode(kColourText);
}

}  // namespace dualpage
