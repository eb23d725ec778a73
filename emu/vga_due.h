// The times up to which the inline paths of vga.h go on without running the
// beam: the end of the beam's line, the next line that may finish a frame,
// the next line at whose end a row is made, and the first such row that
// reads a block that plain writes go to. Inline, as they were in the
// struct: vga.cpp and vga_lines.cpp both include this file.
#ifndef EMU_VGA_DUE_H
#define EMU_VGA_DUE_H

#include <algorithm>

#include "emu/vga_impl.h"

namespace emu {

// The beam is on a new line, or (`changed`) its timing or the pixel
// policy changed. Rows (made as scanned or put off) read memory as it is
// at their line's end, so a write after that runs the beam first; apart
// from that, lines wait until a frame may finish (the plain path runs
// each line at its end).
inline void Vga::Impl::note_line_due(bool changed) {
  *line_due = beam.line_end();
  note_rows_due();
  if (owner.reference_)
    owner.event_due_ = *line_due;
  else if (changed || owner.event_due_ < *line_due)
    owner.event_due_ = next_event_line();  // the one before has passed
}

// Rows read memory at the end of the first scan line of each memory row
// only; a write before the end of such a line needs no line run first.
// The plain path runs every line at its end.
inline void Vga::Impl::note_rows_due() {
  if (scanout.pixels() == Pixels::kNever && !owner.reference_) {
    owner.rows_due_ = kNever;
    note_plain_due();
    return;
  }
  if (owner.reference_) {
    owner.rows_due_ = *line_due;
    note_plain_due();
    return;
  }
  const vga::Geometry& g = beam.geometry();
  uint32_t line = beam.line();
  if (scanout.frame_open() && !scanout.frame_has_pixels()) {
    // A frame turned down reads nothing: the next row read is the top one
    // of the next frame.
    owner.rows_due_ = owner.plain_due_ = beam.line_end_after(g.vtotal - line);
    return;
  }
  // As line_scanned tells such a line: its number a multiple of the
  // scan lines of a memory row, inside the display.
  uint32_t per_row = (crtc.maximum_scan_line() + 1u)
                     << (crtc.scan_doubling() ? 1 : 0);
  uint32_t ahead = vga::lines_to_row(line, per_row);
  if (line + ahead >= g.vde || line + ahead >= g.vtotal)
    ahead = g.vtotal - line;  // line 0 of the next frame
  owner.rows_due_ = beam.line_end_after(ahead);
  note_plain_due();
}

// The inline write path's due time for the watched blocks: the first
// row from the beam's line on that reads one of them, in a frame whose
// rows are all scanned under the setup it began with; else the next row.
inline void Vga::Impl::note_plain_due() {
  owner.plain_due_ = owner.rows_due_;
  if (owner.rows_due_ == kNever || owner.reference_) return;
  uint32_t line = beam.line();
  const vga::Geometry& g = beam.geometry();
  const vga::ScanSetup& s = scan_setup();
  if (scanout.frame_open() && frame_setup == setup_content) {
    if (!s.graphics) return;
    uint16_t first;
    if (!watched.kept(frames_begun, line, &first)) {
      first = watched.first_line(
          scanout.row_lines(frame_start, std::min(g.vde, g.vtotal),
                            setup_content, s),
          frames_begun, line);
      // No row of this frame ahead reads them: line 0 of the next frame.
      uint32_t at = first == vga::Scanout::kNoLine ? g.vtotal : first;
      if (first != vga::Scanout::kAnyLine)
        watched_due = beam.line_end_after(at - line);
    }
    if (first != vga::Scanout::kAnyLine) owner.plain_due_ = watched_due;
    return;
  }
  if (!scanout.frame_open())  // line 0 of the next frame
    owner.plain_due_ = beam.line_end_after(g.vtotal - line);
}

// The start of the next line at which begin_line may hand a frame to the
// sink: the display end, or the wrap. (What else it does, the start
// address taken over and a frame begun, shows only through frames, and
// every cycle that could change it runs the beam first.)
inline Time Vga::Impl::next_event_line() const {
  const vga::Geometry& g = beam.geometry();
  Time after = beam.line_end() - 1;  // that line's own start counts
  Time t = beam.next_line_start(0, after);
  if (g.vde < g.vtotal) t = std::min(t, beam.next_line_start(g.vde, after));
  return t;
}

}  // namespace emu

#endif
