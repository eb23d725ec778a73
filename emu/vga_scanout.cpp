#include "emu/vga_scanout.h"

#include <string.h>

namespace emu {
namespace vga {

namespace {

// Byte b of a plane as eight 4-bit lanes, leftmost pixel (bit 7) in lane 0,
// so that four planes combine into eight pixel values with three shifts.
struct Spread {
  uint32_t lanes[256];
  constexpr Spread() : lanes() {
    for (int b = 0; b < 256; b++) {
      uint32_t v = 0;
      for (int i = 0; i < 8; i++) v |= (uint32_t)((b >> (7 - i)) & 1) << (4 * i);
      lanes[b] = v;
    }
  }
};
constexpr Spread kSpread;

// A packed colour: three bytes that count and one that the next pixel
// overwrites.
inline void put4(uint8_t* out, uint32_t rgb) { memcpy(out, &rgb, 4); }

}  // namespace

void make_scan_setup(ScanSetup* s, uint32_t vertical_display_end,
                     const Sequencer& seq, const CrtController& crtc,
                     const GraphicsController& gc,
                     const AttributeController& ac, uint8_t pixel_mask) {
  typedef CrtController C;
  s->graphics = gc.graphics();
  s->color8 = ac.color8();
  s->black = seq.screen_off() || !ac.palette_address_source();
  s->chars = crtc.horizontal_display_end();
  s->scan_doubling = crtc.scan_doubling();
  s->lines_per_row = (crtc.maximum_scan_line() + 1) << (s->scan_doubling ? 1 : 0);
  s->width = (int)(s->chars * (s->color8 ? 4 : 8));
  s->height = (int)((vertical_display_end + s->lines_per_row - 1) /
                    s->lines_per_row);
  s->preset_line = crtc.preset_row_scan() << (s->scan_doubling ? 1 : 0);
  if (s->preset_line >= s->lines_per_row) s->preset_line = s->lines_per_row - 1;
  s->line_compare = crtc.line_compare();
  s->row_step = (uint16_t)(2 * crtc.reg[C::kOffset]);

  uint8_t underline = crtc.reg[C::kUnderlineLocation];
  uint8_t mode = crtc.reg[C::kModeControl];
  // Double-word addressing wins over the Mode Control's byte/word choice.
  if (underline & C::kDoubleWord)
    s->address_mode = AddressMode::kDoubleWord;
  else if (mode & C::kByteMode)
    s->address_mode = AddressMode::kByte;
  else
    s->address_mode = AddressMode::kWord;
  s->address_wrap = mode & C::kAddressWrap;
  s->count_shift = (underline & C::kCountBy4) ? 2 : (mode & C::kCountBy2) ? 1 : 0;
  s->row_scan_ma13 = !(mode & C::kCompatibilityMode);
  s->row_scan_ma14 = !(mode & C::kSelectRowScanCounter);

  memset(s->dac_index, 0, sizeof s->dac_index);
  s->identity = false;
  const uint8_t* pal = ac.reg;
  uint8_t enable = ac.color_plane_enable();
  uint8_t select = ac.color_select();
  if (s->color8) {
    // Each nibble passes the palette; the two 4-bit results make the byte.
    for (int v = 0; v < 256; v++) {
      uint8_t lo = pal[v & enable] & 0x0F;
      uint8_t hi = pal[(v >> 4) & enable] & 0x0F;
      s->dac_index[v] = (uint8_t)((hi << 4 | lo) & pixel_mask);
    }
    s->identity = true;
    for (int v = 0; v < 256; v++)
      if (s->dac_index[v] != v) s->identity = false;
  } else {
    for (int v = 0; v < 16; v++) {
      uint8_t c = pal[v & enable];
      if (ac.p54_select()) c = (uint8_t)((c & 0x0F) | (select & 0x03) << 4);
      c = (uint8_t)((c & 0x3F) | (select & 0x0C) << 4);
      s->dac_index[v] = c & pixel_mask;
    }
  }
}

Scanout::Scanout() { memset(scratch_, 0, sizeof scratch_); }

uint8_t* Scanout::row_pixels(int slot, int row) {
  return slot_[slot].rgb.data() + (size_t)row * row_bytes_;
}

void Scanout::begin_frame(uint64_t number, Time start, uint16_t start_address,
                          const ScanSetup& s) {
  Frame& f = slot_[work_];
  f.number = number;
  f.start = start;
  f.graphics = s.graphics;
  f.width = s.graphics ? s.width : 0;
  f.height = s.graphics ? s.height : 0;
  f.start_address = start_address;
  f.rgb.resize((size_t)f.width * f.height * 3);
  row_bytes_ = f.width * 3;
  row_start_ = start_address;
  line_in_row_ = s.preset_line;
  rows_done_ = 0;
  reuse_ = -1;
  open_ = true;
  clean_ = true;
}

void Scanout::choose_reuse(uint64_t generation) {
  frame_generation_ = generation;
  reuse_ = -1;
  const Frame& f = slot_[work_];
  for (int i = 0; i < kSlots; i++) {
    const Key& k = key_[i];
    if (i != work_ && k.valid && k.generation == generation &&
        k.start == f.start_address) {
      reuse_ = i;
    }
  }
}

void Scanout::line_scanned(uint32_t line, uint64_t generation,
                           const ScanSetup& s, const DisplayMemory& mem,
                           const Dac& dac) {
  if (!open_) return;
  Frame& f = slot_[work_];
  if (f.graphics && line % s.lines_per_row == 0 &&
      (int)(line / s.lines_per_row) < f.height) {
    int row = (int)(line / s.lines_per_row);
    if (rows_done_ == 0) choose_reuse(generation);
    if (reuse_ >= 0 && generation == frame_generation_) {
      rows_done_ = row + 1;  // the kept frame has this row already
    } else {
      if (reuse_ >= 0) {
        // A change in mid-frame: the rows above it are the kept ones.
        memcpy(f.rgb.data(), slot_[reuse_].rgb.data(), (size_t)row * row_bytes_);
        reuse_ = -1;
      }
      if (generation != frame_generation_) clean_ = false;
      if (row > rows_done_) {
        // Rows passed over when a memory row got fewer scan lines in
        // mid-frame.
        memset(row_pixels(work_, rows_done_), 0,
               (size_t)(row - rows_done_) * row_bytes_);
      }
      render_row(row, s, mem, dac);
      rows_done_ = row + 1;
    }
  }

  // The counters move on; line compare restarts them at address 0 from the
  // scan line after the one that matches.
  if (line == s.line_compare) {
    row_start_ = 0;
    line_in_row_ = 0;
  } else if (++line_in_row_ >= s.lines_per_row) {
    line_in_row_ = 0;
    row_start_ = (uint16_t)(row_start_ + s.row_step);
  }
}

void Scanout::render_row(int row, const ScanSetup& s, const DisplayMemory& mem,
                         const Dac& dac) {
  Frame& f = slot_[work_];
  uint8_t* row_out = row_pixels(work_, row);
  bool fits = s.graphics && s.width == f.width;
  // Pixels are stored four bytes at a time, one byte past the three that
  // count, so a row goes straight into the frame only when the row after it
  // is still to come.
  bool direct = fits && row + 1 < f.height && row + 1 >= rows_done_;
  uint8_t* out = direct ? row_out : scratch_;
  int made = 0;
  if (s.graphics && s.black) {
    memset(out, 0, (size_t)s.width * 3);
    made = s.width;
  } else if (s.graphics) {
    uint32_t row_scan = line_in_row_ >> (s.scan_doubling ? 1 : 0);
    uint32_t address[256];
    for (uint32_t k = 0; k < s.chars; k++) {
      uint16_t counter = (uint16_t)(row_start_ + (k >> s.count_shift));
      address[k] = display_address(s, counter, row_scan);
    }
    const uint8_t* index = s.dac_index;
    const uint32_t* color = dac.packed;
    const uint8_t* p0 = mem.plane[0];
    const uint8_t* p1 = mem.plane[1];
    const uint8_t* p2 = mem.plane[2];
    const uint8_t* p3 = mem.plane[3];
    if (s.color8 && s.identity) {
      for (uint32_t k = 0; k < s.chars; k++, out += 12) {
        uint32_t a = address[k];
        put4(out, color[p0[a]]);
        put4(out + 3, color[p1[a]]);
        put4(out + 6, color[p2[a]]);
        put4(out + 9, color[p3[a]]);
      }
    } else if (s.color8) {
      for (uint32_t k = 0; k < s.chars; k++, out += 12) {
        uint32_t a = address[k];
        // plane 0 leftmost
        put4(out, color[index[p0[a]]]);
        put4(out + 3, color[index[p1[a]]]);
        put4(out + 6, color[index[p2[a]]]);
        put4(out + 9, color[index[p3[a]]]);
      }
    } else {
      for (uint32_t k = 0; k < s.chars; k++) {
        uint32_t a = address[k];
        uint32_t v = kSpread.lanes[p0[a]] | kSpread.lanes[p1[a]] << 1 |
                     kSpread.lanes[p2[a]] << 2 | kSpread.lanes[p3[a]] << 3;
        for (int i = 0; i < 8; i++, v >>= 4, out += 3)
          put4(out, color[index[v & 0x0F]]);
      }
    }
    made = s.width;
  }
  if (!direct) {
    // The last row, or the layout changed in mid-frame: keep the frame's
    // own width.
    int n = made < f.width ? made : f.width;
    memcpy(row_out, scratch_, (size_t)n * 3);
    memset(row_out + n * 3, 0, (size_t)(f.width - n) * 3);
  }
}

const Frame& Scanout::finish_frame() {
  open_ = false;
  Frame& f = slot_[work_];
  if (!f.graphics) {
    deliveries_++;
    return f;
  }
  if (reuse_ >= 0) {
    Frame& kept = slot_[reuse_];
    kept.number = f.number;
    kept.start = f.start;
    key_[reuse_].used = ++deliveries_;
    return kept;
  }
  if (rows_done_ < f.height) {
    // Rows the beam never reached (the display end moved up in mid-frame).
    memset(row_pixels(work_, rows_done_), 0,
           (size_t)(f.height - rows_done_) * row_bytes_);
    clean_ = false;
  }
  if (rows_done_ == 0 || !clean_) {
    deliveries_++;
    return f;
  }
  // Keep it in place of the frame delivered longest ago.
  int evict = -1;
  for (int i = 0; i < kSlots; i++) {
    if (i == work_) continue;
    if (evict < 0 || !key_[i].valid ||
        (key_[evict].valid && key_[i].used < key_[evict].used)) {
      evict = i;
    }
  }
  int done = work_;
  key_[done].valid = true;
  key_[done].generation = frame_generation_;
  key_[done].start = f.start_address;
  key_[done].used = ++deliveries_;
  key_[evict].valid = false;
  work_ = evict;
  return slot_[done];
}

}  // namespace vga
}  // namespace emu
