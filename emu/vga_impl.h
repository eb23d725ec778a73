// The VGA's state, shared by the files that make up the device: vga.cpp
// (the ports, the memory cycles, the views, and what a register write
// changes), vga_lines.cpp (the beam run through the scan lines passed, and
// the frames begun and handed to the sink) and vga_due.h (the times up to
// which the inline paths of vga.h go on without running the beam).
#ifndef EMU_VGA_IMPL_H
#define EMU_VGA_IMPL_H

#include <stdint.h>
#include <string.h>

#include "emu/clock.h"
#include "emu/frame.h"
#include "emu/vga.h"
#include "emu/vga_attr.h"
#include "emu/vga_crtc.h"
#include "emu/vga_dac.h"
#include "emu/vga_gfx.h"
#include "emu/vga_memory.h"
#include "emu/vga_scanout.h"
#include "emu/vga_seq.h"
#include "emu/vga_timing.h"
#include "emu/vga_watched.h"

namespace emu {

struct Vga::Impl {
  Vga& owner;
  uint8_t misc_output = 0;
  vga::Sequencer& seq;
  vga::CrtController crtc;
  vga::GraphicsController gc;
  vga::AttributeController ac;
  vga::Dac dac;
  vga::DisplayMemory mem;
  vga::Beam beam;
  vga::Scanout scanout;

  vga::ScanSetup setup;
  uint64_t setup_generation = ~0ull;
  uint64_t& generation;              // every change that could alter pixels
  uint64_t register_generation = 0;  // those of them outside display memory
  uint64_t setup_content = 0;        // changes of what `setup` holds

  uint16_t latched_start = 0;  // the start address of the frame being shown
  uint16_t frame_start = 0;      // the open frame's start address
  uint64_t frame_setup = 0;      // setup_content when it began
  vga::WatchedBlocks watched;  // behind owner.watched_
  Time watched_due = 0;        // the end of the line that it last found
  uint64_t frames_begun = 0;
  uint64_t frames_finished = 0;
  Time& clock;                 // the latest time seen
  Time& last_change;
  FrameSink sink;
  PixelsWanted pixels_wanted;
  // The owner's copies of beam.line_end() and the memory window.
  Time* line_due;
  uint32_t* window_base;
  uint32_t* window_size;

  // Each member function but run is inline, as it was when all of them
  // were defined in the struct, and defined in the file that calls it.
  inline explicit Impl(Vga& o);

  // What a register write, a DAC entry or the memory map changes (vga.cpp).
  inline void note_write_path();
  inline void map_window();
  inline uint16_t crtc_base() const;
  inline void apply(uint8_t effect, Time now);
  inline void dac_changed(uint8_t i, Time now);
  inline void pixel_mask_changed(Time now);

  // The scan setup as the registers stand, worked out again only after a
  // register that shows has changed.
  const vga::ScanSetup& scan_setup() {
    if (setup_generation != register_generation) {
      vga::ScanSetup before = setup;
      vga::make_scan_setup(&setup, beam.geometry().vde, seq, crtc, gc, ac,
                           dac.pixel_mask);
      setup_generation = register_generation;
      // A page flip changes registers but not the setup.
      if (memcmp(&before, &setup, sizeof setup) != 0) setup_content++;
    }
    return setup;
  }

  // The beam run up to a time (vga_lines.cpp). catch_up runs it up to
  // `now`; time never goes back. Between line ends this is a comparison:
  // the programs poll Input Status 1 in tight loops.
  Time catch_up(Time now) {
    if (now < clock) now = clock;
    clock = now;
    if (__builtin_expect(now >= beam.line_end(), 0)) run(now);
    return now;
  }
  __attribute__((noinline)) void run(Time now);
  inline uint32_t passable_lines(uint32_t line) const;
  inline void begin_line(Time t);
  inline void deliver();

  // When the inline paths of vga.h must run the beam (vga_due.h, for
  // vga.cpp and vga_lines.cpp).
  inline void note_line_due(bool changed = true);
  inline void note_rows_due();
  inline void note_plain_due();
  inline Time next_event_line() const;
};

}  // namespace emu

#endif
