// Running the beam: the scan lines passed up to a time, each scanned out
// at its end, in one step where nothing happens at their starts; the start
// address taken over at the vertical retrace, frames begun at line 0 and
// handed to the sink at the display end.
#include "emu/vga_due.h"
#include "emu/vga_impl.h"

namespace emu {

void Vga::Impl::run(Time now) {
  while (now >= beam.line_end()) {
    uint32_t line = beam.line();
    uint32_t pass = passable_lines(line);
    if (pass > 1) {
      uint32_t ended = beam.lines_ended_after(now) + 1;
      if (ended < pass) pass = ended;
      if (pass > 1) {
        // No begin_line to run on the way: the lines are scanned, and
        // the beam moves past them, each in one step.
        if (line < beam.geometry().vde && scanout.frame_has_pixels() &&
            scanout.pixels() != Pixels::kNever)
          scanout.lines_scanned(line, pass, generation, scan_setup(), mem,
                                dac);
        beam.pass_lines(pass);
        continue;
      }
    }
    Time end = beam.line_end();
    if (line < beam.geometry().vde)
      scanout.line_scanned(line, generation, scan_setup(), mem, dac);
    beam.next_line();
    begin_line(end);
  }
  note_line_due(false);
}

// How many lines from `line` on the beam may pass in one step: up to
// the one before the next line at whose start begin_line has something
// to do (the lines of a frame without pixels scan nothing). The plain
// path runs every line on its own.
inline uint32_t Vga::Impl::passable_lines(uint32_t line) const {
  const vga::Geometry& g = beam.geometry();
  if (owner.reference_) return 0;
  uint32_t next = g.vtotal;  // line 0 of the next frame
  if (g.vde > line && g.vde < next) next = g.vde;
  if (g.vrs > line && g.vrs < next) next = g.vrs;
  return next > line + 1 ? next - line - 1 : 0;
}

inline void Vga::Impl::begin_line(Time t) {
  uint32_t line = beam.line();
  const vga::Geometry& g = beam.geometry();
  // A frame is finished at the display end, or at the wrap when the
  // display end lies beyond the total.
  if (scanout.frame_open() && (line == g.vde || line == 0)) deliver();
  if (line == g.vrs) latched_start = crtc.start_address();
  if (line == 0) {
    bool wanted = !pixels_wanted || scanout.pixels() != Pixels::kOnDemand ||
                  !scan_setup().graphics || pixels_wanted(t);
    scanout.begin_frame(frames_begun++, t, latched_start, scan_setup(),
                        wanted);
    frame_start = latched_start;
    frame_setup = setup_content;
  }
}

inline void Vga::Impl::deliver() {
  const Frame& f = scanout.finish_frame();
  frames_finished++;
  if (sink) sink(f);
}

void Vga::sync_lines(Time now) { impl_->catch_up(now); }

Time Vga::next_frame_end(Time now) const {
  const Impl& v = *impl_;
  const vga::Beam& b = v.beam;
  const vga::Geometry& g = b.geometry();
  // From where the beam was last run to: the open frame ends at the display
  // end, or at the wrap when the display end is behind the beam or beyond
  // the total; a frame already handed out is followed by the next one.
  bool ahead = b.line() < g.vde && g.vde < g.vtotal;
  Time first;
  if (v.scanout.frame_open()) {
    first = b.next_line_start(ahead ? g.vde : 0, v.clock);
  } else {
    Time top = b.next_line_start(0, v.clock);
    first = b.next_line_start(g.vde < g.vtotal ? g.vde : 0, top);
  }
  if (first > now) return first;
  return b.next_line_start(g.vde < g.vtotal ? g.vde : 0, now);
}

}  // namespace emu
