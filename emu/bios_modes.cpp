// Video mode set (int 10h function 00h): the standard register tables
// programmed through the ports, the default palette, the memory clear and
// the data area fields of the new mode.
#include <stdint.h>

#include "emu/bios_data.h"

namespace emu {

namespace {

constexpr uint16_t kAttrPort = 0x3C0;
constexpr uint16_t kMiscOutputWrite = 0x3C2;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kInputStatus1 = 0x3DA;
// Every mode here selects the colour addresses (Miscellaneous Output bit 0).
constexpr uint16_t kCrtcColour = 0x3D4;

constexpr uint8_t kSeqReset = 0x00;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcProtect = 0x80;       // CR11 bit 7 guards CR00-CR07
constexpr uint8_t kAttrPaletteSource = 0x20;  // AC index bit 5: display on
constexpr uint8_t kKeepMemory = 0x80;         // mode number bit 7

struct ModeTables {
  ModeInfo info;
  uint8_t misc;
  uint8_t seq[5];
  uint8_t crtc[25];
  uint8_t gc[9];
  uint8_t ac[21];
  uint8_t cursor_start, cursor_end;  // the data area's cursor type
};

const ModeTables kModes[] = {
    {{0x03, true, 80, 25, 16, 0x1000},
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E,
      0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3,
      0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
      0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
     0x06, 0x07},
    {{0x12, false, 80, 30, 16, 0xA000},
     0xE3,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3,
      0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
      0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00},
     0x00, 0x00},
    {{0x13, false, 40, 25, 8, 0x2000},
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3,
      0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
      0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
     0x00, 0x00},
};

const ModeTables* find_tables(uint8_t mode) {
  for (const ModeTables& t : kModes)
    if (t.info.mode == mode) return &t;
  return nullptr;
}

void program_registers(BiosPorts& p, const ModeTables& t, uint16_t crtc) {
  // Synchronous reset while the clock and the memory mode change.
  p.out_indexed(kSeqIndex, kSeqReset, 0x01);
  p.out(kMiscOutputWrite, t.misc);
  for (uint8_t i = 1; i < 5; i++) p.out_indexed(kSeqIndex, i, t.seq[i]);
  p.out_indexed(kSeqIndex, kSeqReset, t.seq[0]);

  // Unprotect CR00-CR07; CR11's own value brings the protection back.
  p.out_indexed(crtc, kCrtcVerticalRetraceEnd,
                t.crtc[kCrtcVerticalRetraceEnd] & ~kCrtcProtect);
  for (uint8_t i = 0; i < 25; i++) p.out_indexed(crtc, i, t.crtc[i]);

  for (uint8_t i = 0; i < 9; i++) p.out_indexed(kGcIndex, i, t.gc[i]);

  // The read puts the flip-flop on the index; indices with bit 5 clear keep
  // the screen dark while the palette changes.
  p.in(kInputStatus1);
  for (uint8_t i = 0; i < 21; i++) {
    p.out(kAttrPort, i);
    p.out(kAttrPort, t.ac[i]);
  }
  // Display on again; the flip-flop is left expecting data.
  p.out(kAttrPort, kAttrPaletteSource);
}

// Clears display memory through the CPU window in the new mode's addressing,
// byte by byte as the CPU would, all at the time the clear starts: the mode
// set charges their time afterwards. Returns the bytes written.
uint32_t clear_memory(Machine& m, uint8_t mode) {
  switch (mode) {
    case 0x03:
      // 16K words of blank, light grey on black.
      m.vga.fill(0xB8000, 0x8000, 0x0720, m.now());
      return 0x8000;
    case 0x12:
      // Planar, Map Mask 0Fh: every plane at once.
      m.vga.fill(0xA0000, 40960, 0x0000, m.now());
      return 40960;
    case 0x13:
      // Chain 4 reaches only the plane offsets that are multiples of 4.
      m.vga.fill(0xA0000, 0x10000, 0x0000, m.now());
      return 0x10000;
  }
  return 0;
}

}  // namespace

const ModeInfo* mode_info(uint8_t mode) {
  const ModeTables* t = find_tables(mode);
  return t ? &t->info : nullptr;
}

void Bios::set_mode(Machine& m, uint8_t mode_number) {
  uint8_t mode = mode_number & ~kKeepMemory;
  const ModeTables* t = find_tables(mode);
  if (!t) return;  // a mode this card's BIOS does not offer: nothing changes

  // What the old screen held goes out before it is cleared.
  m.mirror.flush(m);

  BiosPorts p{m};
  program_registers(p, *t, kCrtcColour);
  load_default_palette(p, mode);

  uint32_t bytes = 0;
  if (!(mode_number & kKeepMemory)) bytes = clear_memory(m, mode);

  bda::put8(m, bda::kVideoMode, mode);
  bda::put16(m, bda::kColumns, t->info.columns);
  bda::put16(m, bda::kPageSize, t->info.page_size);
  bda::put16(m, bda::kPageStart, 0);
  for (int page = 0; page < 8; page++)
    bda::put16(m, (uint16_t)(bda::kCursorPos + 2 * page), 0);
  bda::put8(m, bda::kCursorShape, t->cursor_end);
  bda::put8(m, bda::kCursorShape + 1, t->cursor_start);
  bda::put8(m, bda::kActivePage, 0);
  bda::put16(m, bda::kCrtcBase, kCrtcColour);
  if (mode == 0x03) {
    bda::put8(m, bda::kModeSelect, 0x29);  // 80 columns, video on, blink
    bda::put8(m, bda::kPaletteReg, 0x30);
  }
  bda::put8(m, bda::kRows, (uint8_t)(t->info.rows - 1));
  bda::put16(m, bda::kCharHeight, t->info.char_height);
  uint8_t ctl = bda::get8(m, bda::kVideoCtl);
  bda::put8(m, bda::kVideoCtl,
            (uint8_t)((ctl & ~kKeepMemory) | (mode_number & kKeepMemory)));

  // The cursor is home: the mirror starts over with the new screen.
  m.mirror.cursor_moved(m, 0);

  m.advance(p.cycles * kIoCost + bytes * kMemCost);
  m.vga.note_mode_set(m.now());
}

}  // namespace emu
