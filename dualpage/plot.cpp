#include "dualpage/dualpage.h"
#include "dualpage/vga_regs.h"
#include "platform/pc.h"
#include "runtime/checks.h"

namespace dualpage {

void PlotPair(uint16_t x, uint16_t y, uint8_t red, uint8_t green,
              uint8_t blue) {
  // One plane serves both pages.
  pc::outw(vga::kSeqIndex,
           (uint16_t)(((1u << (x & 3)) << 8) | vga::kMapMask));
  uint16_t sum = (uint16_t)(x + y);
  uint16_t a = PageOffset[state.DrawBase + (sum & 1)];
  uint16_t g = PageOffset[state.DrawBase + ((uint16_t)(sum + 1) & 1)];
  uint16_t o = (uint16_t)(80 * y + (x >> 2));
  uint8_t red_blue = (uint8_t)((blue << 4) + red);
  uint8_t green_index = (uint8_t)(green + 0xF0);
  pc::pokeb(rt::state.SegA000, (uint16_t)(o + g), green_index);
  pc::pokeb(rt::state.SegA000, (uint16_t)(o + a), red_blue);
}

void FlipPage() {
  state.ShowPhase = (uint16_t)((state.ShowPhase + 1) & 1);
  // Let a retrace in progress end, so the start address changes once per
  // frame; the CRTC takes it over at the next retrace start.
  while (pc::inb(vga::kInputStatus1) & vga::kVerticalRetrace) {
  }
  uint16_t p = (uint16_t)rt::RangeCheck(state.ShowPhase | state.ShowBase, 0, 3);
  pc::outw(vga::kCrtcIndex, state.StartRegs[p].StartHigh);
  pc::outw(vga::kCrtcIndex, state.StartRegs[p].StartLow);
  while (!(pc::inb(vga::kInputStatus1) & vga::kVerticalRetrace)) {
  }
}

}  // namespace dualpage
