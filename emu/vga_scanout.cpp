#include "emu/vga_scanout.h"

#include <string.h>

namespace emu {
namespace vga {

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
                          const ScanSetup& s, bool wanted) {
  text_open_ = !s.graphics;
  Frame& f = text_open_ ? text_ : slot_[work_];
  f.number = number;
  f.start = start;
  f.graphics = s.graphics;
  f.width = s.graphics ? s.width : 0;
  f.height = s.graphics ? s.height : 0;
  f.start_address = start_address;
  frame_pixels_ = pixels_ != Pixels::kNever && wanted;
  f.rgb.resize(frame_pixels_ ? (size_t)f.width * f.height * 3 : 0);
  drop_owed(work_);
  memset(row_writes_[work_], 0, (size_t)f.height * sizeof row_writes_[0][0]);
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
        note_written(work_, 0, row);
        reuse_ = -1;
      }
      if (generation != frame_generation_) clean_ = false;
      if (row > rows_done_) {
        // Rows passed over when a memory row got fewer scan lines in
        // mid-frame.
        memset(row_pixels(work_, rows_done_), 0,
               (size_t)(row - rows_done_) * row_size(work_));
        note_written(work_, rows_done_, row - rows_done_);
      }
      uint32_t write = ++row_writes_[work_][row];
      if (pixels_ == Pixels::kOnDemand) {
        Owed& o = owed_[work_];
        if (o.rows.empty()) memcpy(o.dac, dac.packed, sizeof o.dac);
        o.rows.push_back(OwedRow{row, row_start_, line_in_row_,
                                 (uint32_t)o.changes.size(), 1, 0, false,
                                 write});
        owed_steps_++;
        owing_ = true;
        cover_row(&o.rows.back(), s);
        const OwedRow& r = o.rows.back();
        if (r.lo > r.hi ||
            (o.rows.size() > 1 && (r.lo < o.rows[o.rows.size() - 2].lo ||
                                   r.hi < o.rows[o.rows.size() - 2].hi)))
          o.ascending = false;
      } else {
        render_row(work_, row, row_start_, line_in_row_, s, mem.plane,
                   dac.packed);
      }
      rows_done_ = row + 1;
    }
  }

  next_counters(line, s, &row_start_, &line_in_row_);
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
      if (pixels_ == Pixels::kOnDemand)
        owed_[work_].black_from = rows_done_;  // made with the rows put off
      else
        memset(row_pixels(work_, rows_done_), 0,
               (size_t)(f.height - rows_done_) * row_size(work_));
      note_written(work_, rows_done_, f.height - rows_done_);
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
