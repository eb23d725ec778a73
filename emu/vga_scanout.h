// Scan-out: the CRT controller's address counter walked line by line, the
// planes turned into DAC values, and the frames that the monitor receives.
//
// A frame whose inputs match one of the last two frames rendered (nothing
// that shows has changed, and the same start address) reuses its pixels, so
// the steady state of alternating pages or fields costs nothing per pixel.
#ifndef EMU_VGA_SCANOUT_H
#define EMU_VGA_SCANOUT_H

#include <stdint.h>

#include "emu/clock.h"
#include "emu/frame.h"
#include "emu/vga_attr.h"
#include "emu/vga_crtc.h"
#include "emu/vga_dac.h"
#include "emu/vga_gfx.h"
#include "emu/vga_memory.h"
#include "emu/vga_seq.h"

namespace emu {
namespace vga {

enum class AddressMode { kByte, kWord, kDoubleWord };

// What the scan-out takes from the registers, worked out again whenever a
// register that shows has changed.
struct ScanSetup {
  bool graphics = false;
  bool color8 = false;          // four 8-bit pixels a character clock
  bool black = false;           // screen off, or the palette cut off
  uint32_t chars = 0;           // character clocks displayed a line
  int width = 0, height = 0;    // pixels of a frame, one row a memory row
  uint32_t lines_per_row = 1;   // scan lines of one memory row
  bool scan_doubling = false;
  uint32_t preset_line = 0;     // scan line of the row that a frame starts on
  uint32_t line_compare = 0;
  uint16_t row_step = 0;        // counter advance a memory row: 2 x Offset
  AddressMode address_mode = AddressMode::kByte;
  bool address_wrap = false;
  int count_shift = 0;          // counter advances every 2^n character clocks
  bool row_scan_ma13 = false;   // row scan counter bit 0 replaces MA13
  bool row_scan_ma14 = false;   // row scan counter bit 1 replaces MA14
  // Pixel value (8 bits, or 4 in the 16-colour path) to the DAC entry it
  // shows, through the attribute palette and the pixel mask.
  uint8_t dac_index[256] = {};
  bool identity = false;  // dac_index[v] == v for every v (mode 13h)
};

void make_scan_setup(ScanSetup* s, uint32_t vertical_display_end,
                     const Sequencer& seq, const CrtController& crtc,
                     const GraphicsController& gc,
                     const AttributeController& ac, uint8_t pixel_mask);

// The display memory address of a counter value on a row scan line.
inline uint32_t display_address(const ScanSetup& s, uint16_t counter,
                                uint32_t row_scan) {
  uint32_t a;
  switch (s.address_mode) {
    case AddressMode::kByte:
      a = counter;
      break;
    case AddressMode::kWord:
      a = (uint32_t)counter << 1 | ((counter >> (s.address_wrap ? 15 : 13)) & 1);
      break;
    default:
      // The two bits shifted out come back at the bottom, so that the
      // counter reads offsets 0, 4, 8, ... where chain 4 stores the bytes.
      a = (uint32_t)counter << 2 | counter >> 14;
      break;
  }
  if (s.row_scan_ma13) a = (a & ~0x2000u) | (row_scan & 1) << 13;
  if (s.row_scan_ma14) a = (a & ~0x4000u) | (row_scan & 2) << 13;
  return a & 0xFFFF;
}

class Scanout {
 public:
  Scanout();

  // The top of a frame: the counter loads the latched start address.
  void begin_frame(uint64_t number, Time start, uint16_t start_address,
                   const ScanSetup& s);
  // Scan line `line` of the display area has been scanned; `generation`
  // counts the changes that could alter pixels.
  void line_scanned(uint32_t line, uint64_t generation, const ScanSetup& s,
                    const DisplayMemory& mem, const Dac& dac);
  // The display area is done: the finished frame.
  const Frame& finish_frame();
  bool frame_open() const { return open_; }

 private:
  struct Key {
    bool valid = false;
    uint64_t generation = 0;
    uint16_t start = 0;
    uint64_t used = 0;  // when it was last delivered, for eviction
  };
  void choose_reuse(uint64_t generation);
  void render_row(int row, const ScanSetup& s, const DisplayMemory& mem,
                  const Dac& dac);
  uint8_t* row_pixels(int slot, int row);

  static constexpr int kSlots = 3;  // two kept frames and one in the making
  Frame slot_[kSlots];
  Key key_[kSlots];
  int work_ = 2;
  int reuse_ = -1;        // the kept frame this one repeats so far, or -1
  bool open_ = false;
  bool clean_ = false;    // every row so far made under frame_generation_
  uint64_t frame_generation_ = 0;
  uint64_t deliveries_ = 0;
  int rows_done_ = 0;
  int row_bytes_ = 0;

  // The CRTC's counters.
  uint16_t row_start_ = 0;     // the counter at the start of the memory row
  uint32_t line_in_row_ = 0;   // scan line within the memory row

  // A row that does not go straight into the frame, and the byte past it.
  uint8_t scratch_[256 * 8 * 3 + 1];
};

}  // namespace vga
}  // namespace emu

#endif
