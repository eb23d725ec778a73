// Scan-out: the CRT controller's address counter walked line by line, the
// planes turned into DAC values, and the frames that the monitor receives.
//
// A frame whose inputs match a frame kept from before (nothing that shows
// has changed, and the same start address) reuses its pixels, so the steady
// state of alternating pages or fields costs nothing per pixel.
//
// vga_scanout.cpp walks the lines and keeps the frames; vga_scanout_row.cpp
// makes the pixels of one row; vga_owed_rows.cpp keeps the rows put off.
#ifndef EMU_VGA_SCANOUT_H
#define EMU_VGA_SCANOUT_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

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

// Scan lines from `line` up to the first line of a memory row of
// `per_row` lines (a power of two is the common case, and has no division).
inline uint32_t lines_to_row(uint32_t line, uint32_t per_row) {
  if ((per_row & (per_row - 1)) == 0) return (0u - line) & (per_row - 1);
  return (per_row - line % per_row) % per_row;
}
// The memory row that scan line `line` belongs to.
inline uint32_t row_of_line(uint32_t line, uint32_t per_row) {
  if ((per_row & (per_row - 1)) == 0)
    return line >> __builtin_ctz(per_row);
  return line / per_row;
}
// The CRTC's counters after scan line `line`: line compare restarts them
// at address 0 from the scan line after the one that matches.
inline void next_counters(uint32_t line, const ScanSetup& s,
                          uint16_t* row_start, uint32_t* line_in_row) {
  if (line == s.line_compare) {
    *row_start = 0;
    *line_in_row = 0;
  } else if (++*line_in_row >= s.lines_per_row) {
    *line_in_row = 0;
    *row_start = (uint16_t)(*row_start + s.row_step);
  }
}

void make_scan_setup(ScanSetup* s, uint32_t vertical_display_end,
                     const Sequencer& seq, const CrtController& crtc,
                     const GraphicsController& gc,
                     const AttributeController& ac, uint8_t pixel_mask);

class Scanout {
 public:
  Scanout();

  // Whether each row turns into pixels as the beam scans it (the default),
  // only when the frame is asked for through `recent`, or never (`recent`
  // then has nothing to give). Rows put off so keep what they need: the DAC
  // as it was, and the promise that memory and registers do not change
  // before their pixels are made (`settle`).
  void set_pixels(Pixels when) { pixels_ = when; }
  Pixels pixels() const { return pixels_; }
  // Whether the open frame gets pixels: the policy it began under, since
  // its size in memory was fixed then.
  bool frame_has_pixels() const { return frame_pixels_; }

  // The top of a frame: the counter loads the latched start address.
  // Without `wanted`, the frame gets no pixels whatever the policy.
  void begin_frame(uint64_t number, Time start, uint16_t start_address,
                   const ScanSetup& s, bool wanted = true);
  // Scan line `line` of the display area has been scanned; `generation`
  // counts the changes that could alter pixels.
  void line_scanned(uint32_t line, uint64_t generation, const ScanSetup& s,
                    const DisplayMemory& mem, const Dac& dac);
  // Lines [first, first + count) of the display scanned one after the
  // other, under one setup and generation.
  void lines_scanned(uint32_t first, uint32_t count, uint64_t generation,
                     const ScanSetup& s, const DisplayMemory& mem,
                     const Dac& dac) {
    for (uint32_t i = 0; i < count; i++)
      line_scanned(first + i, generation, s, mem, dac);
  }
  // The display area is done: the finished frame.
  const Frame& finish_frame();
  bool frame_open() const { return open_; }

  // DAC entry `index` now holds `packed`.
  void dac_changed(uint8_t index, uint32_t packed) {
    if (!owed_[work_].rows.empty()) {
      owed_[work_].changes.push_back(DacChange{index, packed});
      owed_steps_++;
    }
  }
  // The bookkeeping of rows put off so far, in steps: a row or a DAC
  // change recorded, a block of offsets counted or let go, a row looked
  // at, made or forgotten. (For the test of its bound per frame.)
  uint64_t owed_steps() const { return owed_steps_; }
  // Display memory or a register that shows is about to change: rows put
  // off get their pixels now, from the setup and memory they were scanned
  // with.
  void settle(const ScanSetup& s, const DisplayMemory& mem) {
    if (owing_) settle_all(s, mem);
  }
  // Rows put off that read each block of kOwedBlock plane offsets (for
  // the inline write path: a write to a block that no such row reads
  // changes nothing that they show).
  static constexpr int kOwedBlockShift = 4;
  const uint16_t* owed_blocks() const { return owed_blocks_; }
  // A write of the cells at plane offset `offset` is about to be made: the
  // rows put off that read them get their pixels now.
  void settle_for(uint32_t offset, const ScanSetup& s,
                  const DisplayMemory& mem) {
    if (owed_blocks_[offset >> kOwedBlockShift]) settle_offset(offset, s, mem);
  }
  // For the inline write path, of a frame begun at `start` and scanned
  // under one setup `s` (`setup_key` names it) down to line `vde`: for each
  // block of kOwedBlock plane offsets, the scan lines at whose end the rows
  // that read it are made, up to two (kNoLine for none, kAnyLine in the
  // first where there are more). Kept for the last two such frames, as
  // alternating pages need.
  static constexpr uint16_t kNoLine = 0xFFFF, kAnyLine = 0xFFFE;
  static constexpr int kBlocks = 0x10000 >> kOwedBlockShift;
  const uint16_t (*row_lines(uint16_t start, uint32_t vde, uint64_t setup_key,
                             const ScanSetup& s))[2];
  // The last graphics frame delivered (back 0) or the one before it (back
  // 1), with its pixels; nullptr if there is none. Either stays valid up to
  // the next delivery of a graphics frame; the two are the same object when
  // a frame repeated the one before it.
  const Frame* recent(int back, const ScanSetup& s, const DisplayMemory& mem);

 private:
  struct Key {
    bool valid = false;
    uint64_t generation = 0;
    uint16_t start = 0;
    uint64_t used = 0;  // when it was last delivered, for eviction
  };
  // A row scanned but not yet turned into pixels, with the counters it was
  // scanned at and the DAC changes made before it.
  struct OwedRow {
    int row;
    uint16_t row_start;
    uint32_t line_in_row;
    uint32_t changes;
    uint32_t lo, hi;  // the plane offsets it reads (none when lo > hi)
    bool done;        // made (or forgotten) out of turn
    uint32_t write;   // its row's count of writes when it was scanned
  };
  struct DacChange {
    uint8_t index;
    uint32_t packed;
  };
  struct Owed {
    std::vector<OwedRow> rows;        // in scan order
    uint32_t dac[256];                // the DAC before the first of them
    std::vector<DacChange> changes;
    // Each row reads memory, and none starts or ends below the one before
    // it (rows down the screen without a wrap): the rows that read an
    // offset are found by bisection.
    bool ascending = true;
    // Rows from here to the bottom are black: the beam never reached them.
    int black_from = -1;
  };

  // Rows put off whose memory or setup was about to change while they could
  // still be asked for, kept with their setup and a copy of the plane bytes
  // they read, so that they get pixels only if someone asks: a mode set
  // leaves a frame of the old layout that nobody may ever look at.
  struct Frozen {
    Owed owed;
    ScanSetup setup;
    uint8_t planes[4][DisplayMemory::kPlaneSize];  // the part read, copied
  };
  static constexpr int kFrozenPerSlot = 2;
  static constexpr size_t kFreezeBytes = 64 * 1024;

  void choose_reuse(uint64_t generation);
  int pick_work() const;
  void settle_all(const ScanSetup& s, const DisplayMemory& mem);
  void make_owed(int slot, const ScanSetup& s, const DisplayMemory& mem);
  // The rows of `o` that are not made yet, each with the DAC as it saw it.
  void make_rows(int slot, const Owed& o, const ScanSetup& s,
                 const uint8_t (*plane)[DisplayMemory::kPlaneSize]);
  // Rows put off of `slot` frozen instead of made; false where a copy of
  // what they read would cost more than making them.
  bool freeze(int slot, const ScanSetup& s, const DisplayMemory& mem);
  void render_row(int slot, int row, uint16_t row_start, uint32_t line_in_row,
                  const ScanSetup& s,
                  const uint8_t (*plane)[DisplayMemory::kPlaneSize],
                  const uint32_t* color);
  uint8_t* row_pixels(int slot, int row);
  // Rows [first, first + count) of `slot` written or scanned again: rows
  // frozen before then are no longer its pixels.
  void note_written(int slot, int first, int count) {
    for (int r = first; r < first + count; r++) row_writes_[slot][r]++;
  }
  bool latest(int slot, const OwedRow& r) const {
    return row_writes_[slot][r.row] == r.write;
  }
  size_t row_size(int slot) const { return (size_t)slot_[slot].width * 3; }

  // The last two graphics frames delivered stay as they are while a third
  // is made; the fourth slot keeps a frame for reuse beside them.
  static constexpr int kSlots = 4;
  Frame slot_[kSlots];
  Key key_[kSlots];
  Owed owed_[kSlots];
  // For each row, how many times it was written or scanned this frame.
  static constexpr int kMostRows = 1024;  // the display end has ten bits
  uint32_t row_writes_[kSlots][kMostRows];
  // Each slot's frozen rows in scan order, up to the first empty entry; the
  // copies let go are kept for the next.
  std::unique_ptr<Frozen> frozen_[kSlots][kFrozenPerSlot];
  std::unique_ptr<Frozen> spare_frozen_[kSlots * kFrozenPerSlot];
  int spares_ = 0;
  Frame text_;            // a frame of a text mode: no pixels
  int work_ = 0;
  int recent_[2] = {-1, -1};  // slots of the last graphics frames delivered
  bool text_open_ = false;    // the open frame is text_
  int reuse_ = -1;        // the kept frame this one repeats so far, or -1
  bool open_ = false;
  bool clean_ = false;    // every row so far made under frame_generation_
  Pixels pixels_ = Pixels::kAsScanned;
  bool frame_pixels_ = false;  // the open frame was begun with pixels
  bool owing_ = false;    // some slot has rows put off
  uint16_t owed_blocks_[0x10000 >> kOwedBlockShift];
  // The plane offsets that a row put off reads, counted in owed_blocks_.
  void cover_row(OwedRow* r, const ScanSetup& s);
  void uncover_row(const OwedRow& r);
  // Rows of `slot` forgotten.
  void drop_owed(int slot);
  bool wanted(int slot) const;
  void settle_offset(uint32_t offset, const ScanSetup& s,
                     const DisplayMemory& mem);
  uint64_t frame_generation_ = 0;
  uint64_t deliveries_ = 0;
  uint64_t owed_steps_ = 0;
  int rows_done_ = 0;

  struct RowLines {
    bool valid = false;
    uint16_t start = 0;
    uint32_t vde = 0;
    uint64_t key = 0;
    uint16_t line[kBlocks][2];
  };
  RowLines row_lines_[2];
  int row_lines_next_ = 0;  // the entry made next
  // The plane offsets [lo, hi] that a row starting at `row_start` reads;
  // false where it reads none.
  static bool row_span(uint16_t row_start, const ScanSetup& s, uint32_t* lo,
                       uint32_t* hi);

  // The CRTC's counters.
  uint16_t row_start_ = 0;     // the counter at the start of the memory row
  uint32_t line_in_row_ = 0;   // scan line within the memory row

  // A row that does not go straight into the frame.
  uint8_t scratch_[256 * 8 * 3];
};

}  // namespace vga
}  // namespace emu

#endif
