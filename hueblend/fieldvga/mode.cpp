// The two-field mode: mode 13h unchained, scan doubling off and the CRT
// controller in word addressing, so start address 0x0000 shows the even bytes
// of every plane and 0x8000 the odd ones.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/fieldvga/vga_ports.h"

namespace fieldvga {

uint8_t vga_present() {
  pc::Regs r = {};
  r.ax = 0x1A00;  // read display combination code
  pc::intcall(0x10, r);
  if (r.al != 0x1A) return 0;  // no VGA BIOS answers the call
  if (r.bl < 7) return 0;      // an older active display
  return r.bl <= 8 ? 0xFF : 0xFE;
}

void field_mode_on() {
  pc::Regs r = {};
  r.ah = 0x0F;  // get video mode
  pc::intcall(0x10, r);
  state.saved_video_mode = r.al;

  r = pc::Regs();
  r.ax = 0x0013;  // 320 x 200, 256 colours: the timing and palette path
  pc::intcall(0x10, r);

  modify_register(kGraphicsIndex, kGraphicsMode, 0xEF, 0);    // Host Odd/Even
  modify_register(kGraphicsIndex, kMiscellaneous, 0xFD, 0);   // Chain Odd/Even
  // Chain 4 off, Odd/Even Host Memory Write Addressing Disable on: the Map
  // Mask alone chooses the planes.
  modify_register(kSequencerIndex, kMemoryMode, 0xF7, 0x04);

  // The mode set cleared only every fourth byte of each plane; the Map Mask
  // still enables all four planes, so 64 KB of words clear them in full.
  pc::fillw(kDisplaySegment, 0, 0, 32768);

  // Scan doubling and the low maximum scan line off: 400 rows of one line.
  modify_register(kCrtcIndex, kMaximumScanLine, 0x70, 0);
  modify_register(kCrtcIndex, kUnderlineLocation, 0xBF, 0);  // Double-Word off
  modify_register(kCrtcIndex, kModeControl, 0xBF, 0);        // word addressing

  build_palette();
  sync_timer();
}

void field_mode_off() {
  restore_timer();  // no field swap may touch the CRT controller from here
  pc::Regs r = {};
  r.ah = 0x00;
  r.al = state.saved_video_mode;
  pc::intcall(0x10, r);
}

// Clocking Mode bit 5, Screen Off: memory and palette stay as they are.
void screen_off() {
  modify_register(kSequencerIndex, kClockingMode, 0xFF, 0x20);
}

void screen_on() {
  modify_register(kSequencerIndex, kClockingMode, 0xDF, 0);
}

}  // namespace fieldvga
