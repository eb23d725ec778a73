// The two-page video unit: 320 x 200 with 256 colours, unchained into four
// pages, every pixel kept as a colour pair (its red-blue entry in one page
// of a page pair and its green entry in the other) and the two pages shown
// in turn.
#ifndef DUALPAGE_DUALPAGE_H
#define DUALPAGE_DUALPAGE_H

#include <stdint.h>

#include "runtime/system.h"

namespace dualpage {

// Byte offset of each page inside every plane.
constexpr uint16_t PageOffset[4] = {0x0000, 0x4000, 0x8000, 0xC000};

// A page's start address as two CRTC words for one 16-bit write each to the
// CRTC index port: index in the low byte, value in the high byte.
struct StartRegsEntry {
  uint16_t StartHigh;  // Start Address High (0Ch)
  uint16_t StartLow;   // Start Address Low (0Dh)
};

// Red, green, blue of every entry, 6-bit DAC values.
typedef uint8_t PaletteEntries[256][3];

struct State {
  bool GraphicsOn = false;  // SetDualMode has run: text mode back at exit
  uint16_t ShowPhase = 0;   // page of the shown pair on screen, 0 or 1
  uint16_t ShowBase = 0;    // first page of the shown pair
  uint16_t DrawBase = 0;    // first page of the drawing pair
  rt::ExitProcedure SavedExitProc = nullptr;
  StartRegsEntry StartRegs[4] = {};
  PaletteEntries PaletteTable = {};
};

extern State state;

// Start-up: builds the tables and hooks DualPageExit into the exit chain.
void DualPageInit();
void BuildTables();
// Sends a whole palette to the DAC from entry 0.
void LoadPalette(const PaletteEntries& table);
// The four-page mode with PaletteTable, pages 0 and 1 black, page 0 shown.
void SetDualMode();
// Exit procedure: puts the chain back and brings back text mode 3.
void DualPageExit();

// Writes the colour pair of levels red 0..15, green 0..15, blue 0..14 at
// pixel (x, y) of the drawing pair; no clipping, no tests.
void PlotPair(uint16_t x, uint16_t y, uint8_t red, uint8_t green, uint8_t blue);
// Shows the other page of the shown pair; returns as the next vertical
// retrace begins.
void FlipPage();

}  // namespace dualpage

#endif
