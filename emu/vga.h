// The VGA: register blocks, display memory, beam timing and scan-out.
//
// The machine forwards port and memory cycles here with the virtual time at
// which they happen; the VGA never asks for the time itself.
#ifndef EMU_VGA_H
#define EMU_VGA_H

#include <stdint.h>
#include <functional>

#include "emu/clock.h"
#include "emu/frame.h"
#include "emu/vga_seq.h"

namespace emu {

class Vga {
 public:
  Vga();
  ~Vga();
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Port cycles: 3B4h-3BAh, 3C0h-3CFh, 3D4h-3DAh.
  bool claims_port(uint16_t port) const {
    return (port >= 0x3B4 && port <= 0x3BA) ||
           (port >= 0x3C0 && port <= 0x3CF) || (port >= 0x3D4 && port <= 0x3DA);
  }
  uint8_t in(uint16_t port, Time now);
  void out(uint16_t port, uint8_t value, Time now);

  // Memory cycles at a linear address in A0000h-BFFFFh. claims_memory tells
  // whether the Graphics Controller's memory map decodes that address.
  bool claims_memory(uint32_t linear) const {
    return linear - window_base_ < window_size_;
  }
  uint8_t read(uint32_t linear, Time now);
  void write(uint32_t linear, uint8_t value, Time now);
  // The write of the programs' drawing loops, inline: planar, write mode 0
  // with nothing in the way, away from the memory of rows put off (rows
  // due by now are scanned first). False (and nothing done) where `write`
  // must take it.
  bool write_plain(uint32_t linear, uint8_t value, Time now) {
    uint32_t a = linear - window_base_;
    if (a >= window_size_ || !plain_write_) return false;
    uint32_t block = (a & 0xFFFF) >> kOwedBlockShift;
    // Where lines must be run first, or rows put off read the block,
    // `write` takes it (and watches the block).
    if (__builtin_expect(now >= rows_due_, 0) &&
        (now >= plain_due_ || !watched_[block]))
      return false;
    if (owed_blocks_[block]) return false;
    if (now > clock_) clock_ = now;
    uint8_t* cell = planes_ + (a & 0xFFFF);
    bool changed = false;
    // The planes that the Map Mask enables, lowest first.
    for (unsigned m = seq_.map_mask(); m; m &= m - 1) {
      uint8_t* c = cell + (size_t)__builtin_ctz(m) * kPlaneStride;
      changed |= *c != value;
      *c = value;
    }
    if (changed) {
      generation_++;
      last_change_ = clock_;
    }
    return true;
  }
  // An index and data pair to the Sequencer that selects the Map Mask, the
  // other step of those loops, inline; false where `out` must take it. The
  // scan-out does not see the Map Mask, so lines passed need not be run
  // first.
  bool out16_map_mask(uint16_t port, uint16_t value, Time now) {
    if (port != kSequencerIndexPort ||
        (uint8_t)value != vga::Sequencer::kMapMask || reference_)
      return false;
    if (now > clock_) clock_ = now;
    // It steers writes only: nothing else hears of it.
    seq_.index = vga::Sequencer::kMapMask;
    seq_.reg[vga::Sequencer::kMapMask] = (uint8_t)(value >> 8) & kMapMaskBits;
    return true;
  }
  // `count` writes from `linear` on, all at `now`, as the BIOS clears the
  // screen: the low byte of `pattern` at even addresses, the high byte at
  // odd ones. Addresses outside the memory map are not written.
  void fill(uint32_t linear, uint32_t count, uint16_t pattern, Time now);
  // `count` word moves from `from` up to `to` up, all at `now`, as MOVSW
  // makes them on the 8-bit bus: two byte reads, then two byte writes.
  // Addresses outside the memory map read FFh and are not written.
  void movsw(uint32_t to, uint32_t from, uint32_t count, Time now);

  // Runs the beam up to `now`: takes over the start address at the start of
  // each vertical retrace, scans out the lines passed and hands each finished
  // frame to the frame sink. The case of no line end passed stays inline.
  void sync(Time now) {
    if (now >= line_due_) sync_lines(now);
  }

  // The end of the scan line the beam is on: memory cycles before it are
  // seen by the scan-out only from then on, whatever their order.
  Time line_due() const { return line_due_; }
  // The first time at which running the beam may do something that shows
  // outside the VGA: the next line that may finish a frame (lines before
  // it wait to be run until someone asks). Every port cycle to the VGA and
  // every memory cycle that the scan-out could see runs the beam up to its
  // time first.
  Time event_due() const { return event_due_; }
  // The end of the next scan line at which a row is made from memory
  // (scanned or put off; every line on the plain path), kNever while none
  // are: memory cycles up to it go in unseen.
  Time rows_due() const { return rows_due_; }

  // The first time after `now` at which a frame is finished (for idling).
  Time next_frame_end(Time now) const;

  // Virtual time of the last change of display memory content, of the DAC
  // or of the video mode (a BIOS mode set calls note_mode_set).
  Time last_change() const { return last_change_; }
  void note_mode_set(Time now);

  // Every register, display memory and the beam as at power-on, at time
  // 0; the frame sink and the pixel policy are settings and stay.
  void power_on();

  typedef std::function<void(const Frame&)> FrameSink;
  void set_frame_sink(FrameSink sink);
  uint64_t frames_finished() const;
  // When a frame's pixels are made: as the beam scans each row (the
  // default, for a sink that reads them), only when recent_graphics_frame
  // asks for the frame (for a sink that reads no pixels), or never (for a
  // run that nobody looks at). Without pixels, frames reach the sink with
  // their number, times, size and start address only.
  void set_pixels(Pixels when);
  // With pixels made when asked for: asked at the top of each graphics
  // frame, with its start time, whether anyone may ask for that frame. A
  // frame it turns down gets no pixels (recent_graphics_frame gives
  // nullptr for it) and costs what a frame without pixels costs. A
  // setting that power_on keeps; none asks nothing and makes every frame.
  typedef std::function<bool(Time frame_start)> PixelsWanted;
  void set_pixels_wanted(PixelsWanted wanted);
  // The plain path: every cycle through the general one, every line run at
  // its end (for the exactness test; a setting that power_on keeps).
  void set_reference_path(bool on);
  // The last graphics frame handed to the sink (back 0) or the one before
  // it (back 1), with its pixels; nullptr if there is none. It stays valid
  // up to the next graphics frame; the two are the same object when a frame
  // repeated the one before it. Costs no virtual time.
  const Frame* recent_graphics_frame(int back);
  // The bookkeeping steps of rows put off so far, for the test of their
  // bound: each frame costs a number that depends on the frame alone.
  uint64_t owed_steps() const;

  // Views for the BIOS, the text mirror and tests; none of them costs time or
  // has a side effect.
  const uint8_t* plane(int i) const;  // 65536 bytes
  uint8_t misc_output() const;
  uint8_t seq_reg(uint8_t index) const;
  uint8_t crtc_reg(uint8_t index) const;
  uint8_t gc_reg(uint8_t index) const;
  uint8_t ac_reg(uint8_t index) const;
  bool ac_expects_index() const;            // state of the index/data flip-flop
  void dac_entry(uint8_t i, uint8_t rgb[3]) const;  // 6-bit values
  double frame_rate() const;                // frames per second from the CRTC
  bool in_vertical_retrace(Time now) const;
  // Input Status 1 reads the same from `now` (not before the last cycle)
  // up to the returned time.
  Time status_stable_until(Time now);
  bool is_input_status_port(uint16_t port) const {
    return port == status_port_;
  }
  bool graphics_mode() const;               // Graphics Controller 06h bit 0

 private:
  void sync_lines(Time now);

  static constexpr uint16_t kSequencerIndexPort = 0x3C4;
  static constexpr uint8_t kMapMaskBits = 0x0F;
  static constexpr uint32_t kPlaneStride = 65536;
  static constexpr int kOwedBlockShift = 4;  // as the scan-out counts them

  struct Impl;
  Impl* impl_ = nullptr;
  // Kept here for the inline paths that every platform call takes; Impl
  // keeps them up to date.
  Time line_due_ = 0;           // the end of the scan line the beam is on
  Time event_due_ = 0;
  Time rows_due_ = 0;           // the next row's line end, else kNever
  uint32_t window_base_ = 0;    // the memory map's window
  uint32_t window_size_ = 0;
  uint16_t status_port_ = 0;    // Input Status 1 at 3BAh or 3DAh
  vga::Sequencer seq_;
  uint8_t* planes_ = nullptr;   // plane p at planes_ + p * kPlaneStride
  bool plain_write_ = false;    // planar addressing, plain write mode
  // Rows put off that read each block of plane offsets (the scan-out's).
  const uint16_t* owed_blocks_ = nullptr;
  // The blocks that plain writes go to lately, and the end of the first
  // line after the beam's that makes a row reading one of them: a plain
  // write to a watched block before then (or to any block before the next
  // row) needs no lines run, as no row that it could alter has been
  // scanned.
  const uint8_t* watched_ = nullptr;
  Time plain_due_ = 0;
  bool reference_ = false;
  Time clock_ = 0;              // the latest time seen
  uint64_t generation_ = 0;     // every change that could alter pixels
  Time last_change_ = 0;
};

}  // namespace emu

#endif
