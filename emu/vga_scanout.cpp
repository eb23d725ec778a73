#include "emu/vga_scanout.h"

#include <string.h>

#include <algorithm>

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

// Four packed colours as the twelve bytes of four pixels.
inline void put_quad(uint8_t* out, uint32_t c0, uint32_t c1, uint32_t c2,
                     uint32_t c3) {
  uint64_t first = c0 | (uint64_t)c1 << 24 | (uint64_t)c2 << 48;
  uint32_t last = c2 >> 16 | c3 << 8;
  memcpy(out, &first, 8);
  memcpy(out + 8, &last, 4);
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

Scanout::Scanout() {
  // Room for the largest mode's frame from the start: a frame that grows
  // with a mode set (320 x 200 to 320 x 400) stays where it is, and the
  // pages no frame uses are never touched.
  for (Frame& f : slot_) f.rgb.reserve(640 * 480 * 3);
  memset(scratch_, 0, sizeof scratch_);
  memset(owed_blocks_, 0, sizeof owed_blocks_);
  for (Owed& o : owed_) memset(o.dac, 0, sizeof o.dac);
}

uint8_t* Scanout::row_pixels(int slot, int row) {
  return slot_[slot].rgb.data() + (size_t)row * row_size(slot);
}

void Scanout::begin_frame(uint64_t number, Time start, uint16_t start_address,
                          const ScanSetup& s) {
  text_open_ = !s.graphics;
  Frame& f = text_open_ ? text_ : slot_[work_];
  f.number = number;
  f.start = start;
  f.graphics = s.graphics;
  f.width = s.graphics ? s.width : 0;
  f.height = s.graphics ? s.height : 0;
  f.start_address = start_address;
  frame_pixels_ = pixels_ != Pixels::kNever;
  f.rgb.resize(frame_pixels_ ? (size_t)f.width * f.height * 3 : 0);
  drop_owed(work_);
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
  // The size as well: a frame's size is fixed at its top line, while a
  // register change in that line already counts for its rows.
  for (int i = 0; i < kSlots; i++) {
    const Key& k = key_[i];
    if (i != work_ && k.valid && k.generation == generation &&
        k.start == f.start_address && slot_[i].width == f.width &&
        slot_[i].height == f.height) {
      reuse_ = i;
    }
  }
}

void Scanout::line_scanned(uint32_t line, uint64_t generation,
                           const ScanSetup& s, const DisplayMemory& mem,
                           const Dac& dac) {
  if (!open_) return;
  if (!text_open_ && frame_pixels_ && pixels_ != Pixels::kNever &&
      lines_to_row(line, s.lines_per_row) == 0 &&
      (int)row_of_line(line, s.lines_per_row) < slot_[work_].height) {
    int row = (int)row_of_line(line, s.lines_per_row);
    if (rows_done_ == 0) choose_reuse(generation);
    if (reuse_ >= 0 && generation == frame_generation_) {
      rows_done_ = row + 1;  // the kept frame has this row already
    } else {
      if (reuse_ >= 0) {
        // A change in mid-frame: the rows above it are the kept ones.
        make_owed(reuse_, s, mem);
        memcpy(row_pixels(work_, 0), row_pixels(reuse_, 0),
               (size_t)row * row_size(work_));
        reuse_ = -1;
      }
      if (generation != frame_generation_) clean_ = false;
      if (row > rows_done_) {
        // Rows passed over when a memory row got fewer scan lines in
        // mid-frame.
        memset(row_pixels(work_, rows_done_), 0,
               (size_t)(row - rows_done_) * row_size(work_));
      }
      if (pixels_ == Pixels::kOnDemand) {
        Owed& o = owed_[work_];
        if (o.rows.empty()) memcpy(o.dac, dac.packed, sizeof o.dac);
        o.rows.push_back(OwedRow{row, row_start_, line_in_row_,
                                 (uint32_t)o.changes.size(), 1, 0, false});
        owed_steps_++;
        owing_ = true;
        cover_row(&o.rows.back(), s);
        const OwedRow& r = o.rows.back();
        if (r.lo > r.hi ||
            (o.rows.size() > 1 && (r.lo < o.rows[o.rows.size() - 2].lo ||
                                   r.hi < o.rows[o.rows.size() - 2].hi)))
          o.ascending = false;
      } else {
        render_row(work_, row, row_start_, line_in_row_, s, mem, dac.packed);
      }
      rows_done_ = row + 1;
    }
  }

  next_counters(line, s, &row_start_, &line_in_row_);
}

void Scanout::make_owed(int slot, const ScanSetup& s,
                        const DisplayMemory& mem) {
  Owed& o = owed_[slot];
  if (o.rows.empty()) return;
  // The DAC as each row saw it: the copy taken before the first, and the
  // changes made since, in order.
  uint32_t color[256];
  memcpy(color, o.dac, sizeof color);
  size_t applied = 0;
  owed_steps_ += o.rows.size();
  for (const OwedRow& r : o.rows) {
    if (r.done) continue;
    for (; applied < r.changes; applied++)
      color[o.changes[applied].index] = o.changes[applied].packed;
    render_row(slot, r.row, r.row_start, r.line_in_row, s, mem, color);
  }
  drop_owed(slot);
}

void Scanout::drop_owed(int slot) {
  Owed& o = owed_[slot];
  owed_steps_ += o.rows.size();
  for (const OwedRow& r : o.rows)
    if (!r.done) uncover_row(r);
  o.rows.clear();
  o.changes.clear();
  o.ascending = true;
}

bool Scanout::wanted(int slot) const {
  // A frame that the open one reuses is a kept one.
  return slot == recent_[0] || slot == recent_[1] ||
         (slot == work_ && open_) || key_[slot].valid;
}

void Scanout::settle_offset(uint32_t offset, const ScanSetup& s,
                            const DisplayMemory& mem) {
  // Only the rows that read `offset` need their pixels before the write;
  // each is made with the DAC as it saw it.
  for (int i = 0; i < kSlots; i++) {
    Owed& o = owed_[i];
    bool keep = wanted(i);
    auto first = o.rows.begin();
    if (o.ascending) {
      // Past the rows that end before `offset`; the rest start in order.
      first = std::partition_point(
          o.rows.begin(), o.rows.end(),
          [offset](const OwedRow& r) { return r.hi < offset; });
    }
    for (auto it = first; it != o.rows.end(); ++it) {
      OwedRow& r = *it;
      owed_steps_++;
      if (o.ascending && r.lo > offset) break;
      if (r.done || offset < r.lo || offset > r.hi) continue;
      if (keep) {
        uint32_t color[256];
        memcpy(color, o.dac, sizeof color);
        for (uint32_t c = 0; c < r.changes; c++)
          color[o.changes[c].index] = o.changes[c].packed;
        owed_steps_ += r.changes;
        render_row(i, r.row, r.row_start, r.line_in_row, s, mem, color);
      }
      uncover_row(r);
      r.done = true;
    }
  }
}

bool Scanout::row_span(uint16_t row_start, const ScanSetup& s, uint32_t* lo,
                       uint32_t* hi) {
  // The counter runs from row_start to `last` along the row; each address
  // mode spreads it over the planes as render_row does, in order while the
  // counter's bits from the one that comes back at the bottom upwards stay
  // the same (word mode's second field at 8000h keeps bit 15). Where the
  // bits of the row scan counter come in or the counter wraps, any offset
  // may be read.
  uint32_t last = row_start + (s.chars ? (s.chars - 1) >> s.count_shift : 0);
  *lo = 0;
  *hi = 0xFFFF;
  if (!s.graphics || s.black) return false;  // such a row reads no memory
  if (s.row_scan_ma13 || s.row_scan_ma14 || last > 0xFFFF) {
    // every offset
  } else if (s.address_mode == AddressMode::kByte) {
    *lo = row_start, *hi = last;
  } else if (s.address_mode == AddressMode::kWord) {
    int wrap = s.address_wrap ? 15 : 13;
    if ((uint32_t)row_start >> wrap == last >> wrap) {
      uint32_t bit0 = (uint32_t)row_start >> wrap & 1;
      *lo = (2u * row_start & 0xFFFF) | bit0;
      *hi = (2 * last & 0xFFFF) | bit0;
    }
  } else if ((uint32_t)row_start >> 14 == last >> 14) {
    uint32_t low = (uint32_t)row_start >> 14;
    *lo = (4u * row_start & 0xFFFF) | low;
    *hi = (4 * last & 0xFFFF) | low;
  }
  return true;
}

void Scanout::cover_row(OwedRow* r, const ScanSetup& s) {
  uint32_t lo, hi;
  if (!row_span(r->row_start, s, &lo, &hi)) return;
  r->lo = lo;
  r->hi = hi;
  owed_steps_ += (hi >> kOwedBlockShift) - (lo >> kOwedBlockShift) + 1;
  for (uint32_t b = lo >> kOwedBlockShift; b <= hi >> kOwedBlockShift; b++)
    owed_blocks_[b]++;
}

const uint16_t (*Scanout::row_lines(uint16_t start, uint32_t vde,
                                    uint64_t setup_key,
                                    const ScanSetup& s))[2] {
  for (RowLines& t : row_lines_)
    if (t.valid && t.start == start && t.vde == vde && t.key == setup_key)
      return t.line;
  RowLines& t = row_lines_[row_lines_next_];
  row_lines_next_ ^= 1;
  t.valid = true;
  t.start = start;
  t.vde = vde;
  t.key = setup_key;
  memset(t.line, 0xFF, sizeof t.line);
  // The counters as line_scanned moves them, from the top of the frame.
  uint16_t row_start = start;
  uint32_t line_in_row = s.preset_line;
  for (uint32_t line = 0; line < vde; line++) {
    uint32_t lo, hi;
    if (lines_to_row(line, s.lines_per_row) == 0 &&
        (int)row_of_line(line, s.lines_per_row) < s.height &&
        row_span(row_start, s, &lo, &hi)) {
      if (lo == 0 && hi == 0xFFFF) {
        // Every block: any line may make a row that reads it.
        for (auto& l : t.line) l[0] = kAnyLine;
        return t.line;
      }
      for (uint32_t b = lo >> kOwedBlockShift; b <= hi >> kOwedBlockShift;
           b++) {
        uint16_t* l = t.line[b];
        if (l[0] == kNoLine)
          l[0] = (uint16_t)line;
        else if (l[0] != kAnyLine && l[1] == kNoLine)
          l[1] = (uint16_t)line;
        else
          l[0] = kAnyLine;
      }
    }
    next_counters(line, s, &row_start, &line_in_row);
  }
  return t.line;
}

void Scanout::uncover_row(const OwedRow& r) {
  if (r.lo > r.hi) return;
  owed_steps_ += (r.hi >> kOwedBlockShift) - (r.lo >> kOwedBlockShift) + 1;
  for (uint32_t b = r.lo >> kOwedBlockShift; b <= r.hi >> kOwedBlockShift; b++)
    owed_blocks_[b]--;
}

void Scanout::settle_all(const ScanSetup& s, const DisplayMemory& mem) {
  // What can still be asked for or reused gets its pixels; the rest is
  // forgotten.
  for (int i = 0; i < kSlots; i++) {
    if (owed_[i].rows.empty()) continue;
    if (wanted(i))
      make_owed(i, s, mem);
    else
      drop_owed(i);
  }
  owing_ = false;
}

const Frame* Scanout::recent(int back, const ScanSetup& s,
                             const DisplayMemory& mem) {
  int slot = back == 0 || back == 1 ? recent_[back] : -1;
  if (slot < 0 || pixels_ == Pixels::kNever) return nullptr;
  const Frame& f = slot_[slot];
  // A frame made while no pixels were wanted has none to give.
  if (f.rgb.size() != (size_t)f.width * f.height * 3) return nullptr;
  make_owed(slot, s, mem);
  return &slot_[slot];
}

void Scanout::render_row(int slot, int row, uint16_t row_start,
                         uint32_t line_in_row, const ScanSetup& s,
                         const DisplayMemory& mem, const uint32_t* color) {
  Frame& f = slot_[slot];
  uint8_t* row_out = row_pixels(slot, row);
  // A row of another width (the layout changed in mid-frame) is made aside.
  bool direct = s.graphics && s.width == f.width;
  uint8_t* out = direct ? row_out : scratch_;
  int made = 0;
  if (s.graphics && s.black) {
    memset(out, 0, (size_t)s.width * 3);
    made = s.width;
  } else if (s.graphics) {
    // The row scan counter takes the place of MA13 and MA14 where the Mode
    // Control says so: the same bits for the whole row.
    uint32_t row_scan = line_in_row >> (s.scan_doubling ? 1 : 0);
    uint32_t keep = 0xFFFF, put = 0;
    if (s.row_scan_ma13) {
      keep &= ~0x2000u;
      put |= (row_scan & 1) << 13;
    }
    if (s.row_scan_ma14) {
      keep &= ~0x4000u;
      put |= (row_scan & 2) << 13;
    }
    uint32_t address[256];
    uint32_t n = s.chars;
    int shift = s.count_shift;
    switch (s.address_mode) {
      case AddressMode::kByte:
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = (c & keep) | put;
        }
        break;
      case AddressMode::kWord: {
        int wrap = s.address_wrap ? 15 : 13;
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = ((c << 1 | ((c >> wrap) & 1)) & keep) | put;
        }
        break;
      }
      default:
        // The two bits shifted out come back at the bottom, so that the
        // counter reads offsets 0, 4, 8, ... where chain 4 stores the bytes.
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = ((c << 2 | c >> 14) & keep) | put;
        }
        break;
    }
    const uint8_t* index = s.dac_index;
    const uint8_t* p0 = mem.plane[0];
    const uint8_t* p1 = mem.plane[1];
    const uint8_t* p2 = mem.plane[2];
    const uint8_t* p3 = mem.plane[3];
    if (s.color8 && s.identity) {
      for (uint32_t k = 0; k < n; k++, out += 12) {
        uint32_t a = address[k];
        put_quad(out, color[p0[a]], color[p1[a]], color[p2[a]], color[p3[a]]);
      }
    } else if (s.color8) {
      // plane 0 leftmost
      for (uint32_t k = 0; k < n; k++, out += 12) {
        uint32_t a = address[k];
        put_quad(out, color[index[p0[a]]], color[index[p1[a]]],
                 color[index[p2[a]]], color[index[p3[a]]]);
      }
    } else {
      for (uint32_t k = 0; k < n; k++, out += 24) {
        uint32_t a = address[k];
        uint32_t v = kSpread.lanes[p0[a]] | kSpread.lanes[p1[a]] << 1 |
                     kSpread.lanes[p2[a]] << 2 | kSpread.lanes[p3[a]] << 3;
        put_quad(out, color[index[v & 0x0F]], color[index[v >> 4 & 0x0F]],
                 color[index[v >> 8 & 0x0F]], color[index[v >> 12 & 0x0F]]);
        put_quad(out + 12, color[index[v >> 16 & 0x0F]],
                 color[index[v >> 20 & 0x0F]], color[index[v >> 24 & 0x0F]],
                 color[index[v >> 28]]);
      }
    }
    made = s.width;
  }
  if (!direct) {
    // Keep the frame's own width.
    int w = made < f.width ? made : f.width;
    memcpy(row_out, scratch_, (size_t)w * 3);
    memset(row_out + w * 3, 0, (size_t)(f.width - w) * 3);
  }
}

int Scanout::pick_work() const {
  // Not one of the last two delivered; else the frame delivered longest ago.
  int best = -1;
  for (int i = 0; i < kSlots; i++) {
    if (i == recent_[0] || i == recent_[1]) continue;
    if (best < 0 || !key_[i].valid ||
        (key_[best].valid && key_[i].used < key_[best].used)) {
      best = i;
    }
  }
  return best;
}

const Frame& Scanout::finish_frame() {
  open_ = false;
  if (text_open_) {
    deliveries_++;
    return text_;
  }
  Frame& f = slot_[work_];
  int done;
  if (reuse_ >= 0) {
    Frame& kept = slot_[reuse_];
    kept.number = f.number;
    kept.start = f.start;
    key_[reuse_].used = ++deliveries_;
    done = reuse_;
  } else {
    if (frame_pixels_ && rows_done_ < f.height) {
      // Rows the beam never reached (the display end moved up in mid-frame).
      memset(row_pixels(work_, rows_done_), 0,
             (size_t)(f.height - rows_done_) * row_size(work_));
      clean_ = false;
    }
    done = work_;
    if (rows_done_ == 0 || !clean_) {  // also every frame without pixels
      key_[done].valid = false;
      deliveries_++;
    } else {
      key_[done].valid = true;
      key_[done].generation = frame_generation_;
      key_[done].start = f.start_address;
      key_[done].used = ++deliveries_;
    }
  }
  recent_[1] = recent_[0];
  recent_[0] = done;
  if (work_ == recent_[0] || work_ == recent_[1]) {
    work_ = pick_work();
    key_[work_].valid = false;
    drop_owed(work_);
  }
  return slot_[done];
}

}  // namespace vga
}  // namespace emu
