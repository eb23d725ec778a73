// The beam: where the CRT controller's counters are at a given time.
//
// Nothing is stepped dot by dot. The beam keeps an anchor (a time and the
// dot it was at) and computes from it; moving on a scan line costs a few
// additions, since the times of whole dots are kept as quotient and
// remainder. A change of a timing register or the clock re-anchors at the
// position reached, so the beam never jumps.
#ifndef EMU_VGA_TIMING_H
#define EMU_VGA_TIMING_H

#include <stdint.h>

#include "emu/clock.h"
#include "emu/vga_crtc.h"
#include "emu/vga_seq.h"

namespace emu {
namespace vga {

// Frame timing from the clock select, the Clocking Mode and the CRTC.
struct Geometry {
  uint64_t dot_hz = 0;   // dots a second
  uint32_t char_dots = 0;
  uint32_t htotal = 0;   // dots a scan line
  uint32_t hde = 0;      // dots of a scan line that are displayed
  uint32_t vtotal = 0;   // scan lines a frame
  uint32_t vde = 0;      // displayed scan lines
  uint32_t vrs = 0;      // first line of the vertical retrace
  uint32_t vre = 0;      // first line after it

  bool in_retrace(uint32_t line) const { return line >= vrs && line < vre; }
  double frame_rate() const {
    return (double)dot_hz / ((double)htotal * vtotal);
  }
};

// Miscellaneous Output clock select: 0 and 1 are the two crystals; the
// others name external clocks that this card does not have.
constexpr uint64_t kDotClock25 = 25175000;
constexpr uint64_t kDotClock28 = 28322000;
// The longest frame that the CRT controller can be set for: the largest
// totals (260 character clocks of 9 dots, 1025 lines) at the slower clock
// halved. The beam only moves on, so a frame ends within this time unless
// a total is set below the beam and raised again in mid-frame.
constexpr Time kLongestFrame = kSecond * 260 * 9 * 1025 * 2 / kDotClock25;

Geometry make_geometry(uint8_t misc_output, const Sequencer& seq,
                       const CrtController& crtc);

// Input Status 1
constexpr uint8_t kDisplayDisabled = 0x01;  // outside the active display
constexpr uint8_t kVerticalRetrace = 0x08;

class Beam {
 public:
  // From `t` on, the beam runs from dot `dot` of line `line`.
  void anchor(Time t, uint32_t line, uint32_t dot, const Geometry& g);

  const Geometry& geometry() const { return g_; }
  uint32_t line() const { return line_; }
  Time line_end() const { return end_time_; }
  // The beam moves on to the next scan line (wrapping at the total).
  void next_line();
  // The beam moves on by `n` (at least 1) scan lines at once.
  void pass_lines(uint32_t n);
  // The end of the scan line `n` lines after the current one: every line
  // lasts the same, across the wrap too.
  Time line_end_after(uint32_t n) const { return time_of(lines_after(end_, n)); }
  // Lines after the current one that have ended by `t` (the current one
  // has): never over the true count, a line or two short at most.
  uint32_t lines_ended_after(Time t) const {
    if (t <= end_time_) return 0;
    // A line lasts less than whole + 1 picoseconds, and time_of rounds up
    // by at most one.
    uint64_t n = (t - end_time_ - 1) / (line_step_.whole + 1);
    return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)n;
  }

  // Input Status 1 bits 0 and 3 at `now` on the current line.
  uint8_t status(Time now) const {
    uint8_t s = retrace_ ? kVerticalRetrace : 0;
    if (!displayed_ || now >= hde_time_) s |= kDisplayDisabled;
    return s;
  }

  // Input Status 1 keeps the value it has at `now` up to this time.
  Time status_stable_until(Time now) const {
    return displayed_ && now < hde_time_ ? hde_time_ : end_time_;
  }

  // Queries at any time from the anchor on; each costs a 128-bit division.
  uint32_t dot_at(Time now) const;  // on the current line
  uint32_t line_at(Time t) const;
  // The first time after `t` at which the beam starts line `target`.
  Time next_line_start(uint32_t target, Time t) const;

 private:
  // Dots counted from the anchor, as floor and remainder of n * 1 s / hz.
  struct DotTime {
    Time whole = 0;
    uint64_t rest = 0;
  };
  DotTime dots(uint64_t n) const;
  void add(DotTime& d, const DotTime& step) const;
  DotTime lines_after(DotTime e, uint32_t n) const {
    if (n == 1) {
      add(e, line_step_);
    } else if (n) {
      uint64_t rest = e.rest + (uint64_t)n * line_step_.rest;
      e.whole += (Time)n * line_step_.whole + rest / g_.dot_hz;
      e.rest = rest % g_.dot_hz;
    }
    return e;
  }
  Time time_of(const DotTime& d) const {
    return t0_ + d.whole + (d.rest != 0);
  }

  Geometry g_;
  Time t0_ = 0;
  uint64_t a0_ = 0;       // dots from the top of a frame at t0
  uint32_t line_ = 0;
  uint64_t start_ = 0;    // the current line's first dot, counted like a0_
  DotTime end_;           // its end, counted from the anchor
  DotTime line_step_;     // one scan line
  DotTime hde_step_;      // the displayed part of a scan line
  Time end_time_ = 0;
  Time hde_time_ = 0;
  bool displayed_ = false;
  bool retrace_ = false;
};

}  // namespace vga
}  // namespace emu

#endif
