// Rows put off: rows scanned while nobody asks for pixels, kept with the
// counters and DAC changes they were scanned with, and made only when a
// frame is asked for or a write is about to change what they read; the
// blocks of plane offsets that they read, for the inline write path.
#include <string.h>

#include <algorithm>

#include "emu/vga_scanout.h"

namespace emu {
namespace vga {

void Scanout::make_rows(int slot, const Owed& o, const ScanSetup& s,
                        const uint8_t (*plane)[DisplayMemory::kPlaneSize]) {
  // The DAC as each row saw it: the copy taken before the first, and the
  // changes made since, in order.
  uint32_t color[256];
  memcpy(color, o.dac, sizeof color);
  size_t applied = 0;
  owed_steps_ += o.rows.size();
  for (const OwedRow& r : o.rows) {
    if (r.done || !latest(slot, r)) continue;
    for (; applied < r.changes; applied++)
      color[o.changes[applied].index] = o.changes[applied].packed;
    render_row(slot, r.row, r.row_start, r.line_in_row, s, plane, color);
  }
}

void Scanout::make_owed(int slot, const ScanSetup& s,
                        const DisplayMemory& mem) {
  for (const std::unique_ptr<Frozen>& f : frozen_[slot]) {
    if (!f) break;
    make_rows(slot, f->owed, f->setup, f->planes);
  }
  Owed& o = owed_[slot];
  make_rows(slot, o, s, mem.plane);
  if (o.black_from >= 0) {
    const Frame& f = slot_[slot];
    memset(row_pixels(slot, o.black_from), 0,
           (size_t)(f.height - o.black_from) * row_size(slot));
  }
  drop_owed(slot);
}

void Scanout::drop_owed(int slot) {
  for (std::unique_ptr<Frozen>& f : frozen_[slot]) {
    if (!f) break;
    owed_steps_ += f->owed.rows.size();
    f->owed.rows.clear();
    f->owed.changes.clear();
    spare_frozen_[spares_++] = std::move(f);
  }
  Owed& o = owed_[slot];
  owed_steps_ += o.rows.size();
  for (const OwedRow& r : o.rows)
    if (!r.done) uncover_row(r);
  o.rows.clear();
  o.changes.clear();
  o.ascending = true;
  o.black_from = -1;
}

bool Scanout::freeze(int slot, const ScanSetup& s, const DisplayMemory& mem) {
  int k = 0;
  while (k < kFrozenPerSlot && frozen_[slot][k]) k++;
  if (k == kFrozenPerSlot) return false;
  Owed& o = owed_[slot];
  // The plane offsets the rows read, and the pixels they would make.
  uint32_t lo = DisplayMemory::kPlaneSize, hi = 0;
  size_t pixel_bytes = 0;
  for (const OwedRow& r : o.rows) {
    if (r.done) continue;
    pixel_bytes += row_size(slot);
    if (r.lo <= r.hi) {
      lo = std::min(lo, r.lo);
      hi = std::max(hi, r.hi);
    }
  }
  size_t span = lo <= hi ? hi - lo + 1 : 0;
  // A copy no larger than the pixels it stands for costs less than making
  // them, by a fraction for each byte; a few rows are not worth its pages.
  if (pixel_bytes < kFreezeBytes || 4 * span > pixel_bytes) return false;
  owed_steps_ += o.rows.size();
  std::unique_ptr<Frozen> f;
  if (spares_ > 0)
    f = std::move(spare_frozen_[--spares_]);
  else
    f.reset(new Frozen);
  for (int p = 0; p < 4; p++)
    memcpy(f->planes[p] + lo, mem.plane[p] + lo, span);
  f->setup = s;
  for (const OwedRow& r : o.rows)
    if (!r.done) uncover_row(r);
  std::swap(f->owed.rows, o.rows);
  std::swap(f->owed.changes, o.changes);
  memcpy(f->owed.dac, o.dac, sizeof o.dac);
  o.rows.clear();
  o.changes.clear();
  o.ascending = true;
  frozen_[slot][k] = std::move(f);
  return true;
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
      if (keep && latest(i, r)) {
        uint32_t color[256];
        memcpy(color, o.dac, sizeof color);
        for (uint32_t c = 0; c < r.changes; c++)
          color[o.changes[c].index] = o.changes[c].packed;
        owed_steps_ += r.changes;
        render_row(i, r.row, r.row_start, r.line_in_row, s, mem.plane, color);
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
    if (!wanted(i))
      drop_owed(i);
    else if (!freeze(i, s, mem))
      make_owed(i, s, mem);
  }
  owing_ = false;
}

}  // namespace vga
}  // namespace emu
