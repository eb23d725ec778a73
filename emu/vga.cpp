#include "emu/vga.h"

#include <string.h>

#include <new>
#include <utility>

#include "emu/vga_due.h"
#include "emu/vga_impl.h"
#include "emu/vga_register_file.h"

namespace emu {

namespace {

// Ports of the blocks that sit at fixed addresses.
constexpr uint16_t kAttributeAddressData = 0x3C0;
constexpr uint16_t kAttributeDataRead = 0x3C1;
constexpr uint16_t kMiscOutputWrite = 0x3C2;  // Input Status 0 when read
constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kPixelMask = 0x3C6;
constexpr uint16_t kDacReadIndex = 0x3C7;  // DAC State when read
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kFeatureControlRead = 0x3CA;
constexpr uint16_t kMiscOutputRead = 0x3CC;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;

// The CRT controller and Input Status 1 sit at 3Bxh or 3Dxh as the
// Miscellaneous Output's I/O address select says.
constexpr uint16_t kMonoBase = 0x3B0;
constexpr uint16_t kColorBase = 0x3D0;
constexpr uint16_t kCrtcIndex = 0x4;
constexpr uint16_t kCrtcData = 0x5;
constexpr uint16_t kInputStatus1 = 0xA;

// Miscellaneous Output
constexpr uint8_t kIoAddressSelect = 0x01;  // 1: CRTC at 3D4h, status 3DAh
constexpr vga::RegSpec kMiscOutputSpec = {0xEF, 0x00, 0x0C};  // clock select

}  // namespace

inline Vga::Impl::Impl(Vga& o)
    : owner(o),
      seq(o.seq_),
      generation(o.generation_),
      clock(o.clock_),
      last_change(o.last_change_),
      line_due(&o.line_due_),
      window_base(&o.window_base_),
      window_size(&o.window_size_) {
  seq = vga::Sequencer();
  generation = 0;
  clock = 0;
  last_change = 0;
  beam.anchor(0, 0, 0, vga::make_geometry(misc_output, seq, crtc));
  note_line_due();
  map_window();
  o.planes_ = mem.plane[0];
  o.watched_ = watched.marks();
  o.owed_blocks_ = scanout.owed_blocks();
  static_assert(kOwedBlockShift == vga::Scanout::kOwedBlockShift, "");
  note_write_path();
  scanout.begin_frame(frames_begun++, 0, latched_start, scan_setup());
  frame_setup = setup_content;
}

// The Graphics Controller, the Memory Mode or the path changed: whether
// the inline write path may take writes.
inline void Vga::Impl::note_write_path() {
  mem.note_graphics(gc, !owner.reference_);
  owner.plain_write_ = mem.plain && !seq.chain4() && !seq.odd_even_write();
}

inline void Vga::Impl::map_window() {
  vga::DisplayMemory::window(gc.memory_map(), window_base, window_size);
}

inline uint16_t Vga::Impl::crtc_base() const {
  return (misc_output & kIoAddressSelect) ? kColorBase : kMonoBase;
}

// A register write has been stored; what it affects hears of it. The
// scan setup is still the old one here, as rows put off need.
inline void Vga::Impl::apply(uint8_t effect, Time now) {
  if (effect & vga::kPicture) {
    scanout.settle(setup, mem);
    generation++;
    register_generation++;
  }
  if (effect & vga::kTiming) {
    frame_setup = ~0ull;  // the rows' lines may have moved
    // Carry on from where the beam is, under the new timing.
    uint32_t dot = beam.dot_at(now);
    beam.anchor(now, beam.line(), dot,
                vga::make_geometry(misc_output, seq, crtc));
    note_line_due();
  } else if (effect & vga::kPicture) {
    note_rows_due();  // the scan lines of a memory row may have changed
  }
}

// DAC entry `i` changed: the scan-out reads the DAC as it goes, so only
// the frame cache and the rows put off need to know.
inline void Vga::Impl::dac_changed(uint8_t i, Time now) {
  scanout.dac_changed(i, dac.packed[i]);
  generation++;
  last_change = now;
}

// The pixel mask changed: it is part of the scan setup.
inline void Vga::Impl::pixel_mask_changed(Time now) {
  scanout.settle(setup, mem);
  generation++;
  register_generation++;
  last_change = now;
}

// Made in the body: Impl sets the inline copies, which are initialised only
// after impl_.
Vga::Vga() {
  impl_ = new Impl(*this);
  status_port_ = impl_->crtc_base() | kInputStatus1;
}
Vga::~Vga() { delete impl_; }

void Vga::power_on() {
  FrameSink sink = std::move(impl_->sink);
  PixelsWanted wanted = std::move(impl_->pixels_wanted);
  Pixels pixels = impl_->scanout.pixels();
  // Made again in its own storage: a new one would cost a fresh allocation
  // of display memory for every power-on.
  impl_->~Impl();
  new (impl_) Impl(*this);
  impl_->sink = std::move(sink);
  impl_->pixels_wanted = std::move(wanted);
  impl_->scanout.set_pixels(pixels);
  impl_->note_line_due();
  status_port_ = impl_->crtc_base() | kInputStatus1;
}

uint8_t Vga::in(uint16_t port, Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  switch (port) {
    case kAttributeAddressData: return v.ac.read_index();
    case kAttributeDataRead: return v.ac.read_data();
    case kMiscOutputWrite: return 0x00;  // Input Status 0: nothing pending
    case kSequencerIndex: return v.seq.read_index();
    case kSequencerData: return v.seq.read_data();
    case kPixelMask: return v.dac.pixel_mask;
    case kDacReadIndex: return v.dac.state();
    case kDacWriteIndex: return v.dac.write_index;
    case kDacData: return v.dac.read_data();
    case kFeatureControlRead: return 0x00;
    case kMiscOutputRead: return v.misc_output;
    case kGraphicsIndex: return v.gc.read_index();
    case kGraphicsData: return v.gc.read_data();
    default: break;
  }
  uint16_t base = port & 0xFFF0;
  if (base != v.crtc_base()) return 0xFF;  // not decoded: the bus floats
  switch (port & 0x0F) {
    case kCrtcIndex: return v.crtc.read_index();
    case kCrtcData: return v.crtc.read_data();
    case kInputStatus1:
      v.ac.reset_flip_flop();
      return v.beam.status(now);
    default: return 0xFF;
  }
}

void Vga::out(uint16_t port, uint8_t value, Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  switch (port) {
    case kAttributeAddressData: v.apply(v.ac.write(value), now); return;
    case kMiscOutputWrite:
      v.apply(vga::store(v.misc_output, value, kMiscOutputSpec), now);
      status_port_ = v.crtc_base() | kInputStatus1;
      return;
    case kSequencerIndex: v.seq.write_index(value); return;
    case kSequencerData:
      v.apply(v.seq.write_data(value), now);
      v.note_write_path();
      return;
    case kPixelMask:
      if (v.dac.set_pixel_mask(value)) v.pixel_mask_changed(now);
      return;
    case kDacReadIndex: v.dac.set_read_index(value); return;
    case kDacWriteIndex: v.dac.set_write_index(value); return;
    case kDacData: {
      uint8_t entry = v.dac.write_index;  // the entry that a third byte sets
      if (v.dac.write_data(value)) v.dac_changed(entry, now);
      return;
    }
    case kGraphicsIndex: v.gc.write_index(value); return;
    case kGraphicsData:
      v.apply(v.gc.write_data(value), now);
      v.map_window();
      v.note_write_path();
      return;
    default: break;
  }
  if ((port & 0xFFF0) != v.crtc_base()) return;
  switch (port & 0x0F) {
    case kCrtcIndex: v.crtc.write_index(value); return;
    case kCrtcData: v.apply(v.crtc.write_data(value), now); return;
    default: return;  // Feature Control and the rest: nothing to do
  }
}

uint8_t Vga::read(uint32_t linear, Time now) {
  Impl& v = *impl_;
  v.catch_up(now);
  if (!claims_memory(linear)) return 0xFF;
  return v.mem.read(linear - window_base_, v.seq, v.gc);
}

void Vga::write(uint32_t linear, uint8_t value, Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  if (!claims_memory(linear)) return;
  uint32_t a = linear - window_base_;
  if (plain_write_ && !reference_) {
    // What write_plain leaves here: the beam run up to now, and the block
    // watched, so that the writes that follow it go inline again. Running
    // the beam worked out the due time of the blocks watched already.
    if (v.watched.watch((a & 0xFFFF) >> kOwedBlockShift)) v.note_plain_due();
  }
  if (reference_)
    v.scanout.settle(v.setup, v.mem);
  else
    v.scanout.settle_for(v.mem.write_offset(a, v.seq), v.setup, v.mem);
  if (v.mem.write(a, value, v.seq, v.gc)) {
    v.generation++;
    v.last_change = now;
  }
}

void Vga::fill(uint32_t linear, uint32_t count, uint16_t pattern, Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  // The part of [linear, linear + count) that the memory map decodes.
  uint64_t from = linear, to = (uint64_t)linear + count;
  if (from < window_base_) from = window_base_;
  uint64_t window_end = (uint64_t)window_base_ + window_size_;
  if (to > window_end) to = window_end;
  if (from >= to) return;
  v.scanout.settle(v.setup, v.mem);
  // The window starts at an even address: offsets keep the parity.
  if (v.mem.fill((uint32_t)(from - window_base_), (uint32_t)(to - from),
                 pattern, v.seq, v.gc)) {
    v.generation++;
    v.last_change = now;
  }
}

void Vga::movsw(uint32_t to, uint32_t from, uint32_t count, Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  v.scanout.settle(v.setup, v.mem);
  auto read = [&](uint32_t a) -> uint8_t {
    return claims_memory(a) ? v.mem.read(a - window_base_, v.seq, v.gc) : 0xFF;
  };
  auto write = [&](uint32_t a, uint8_t value) {
    return claims_memory(a) && v.mem.write(a - window_base_, value, v.seq, v.gc);
  };
  bool changed = false;
  for (uint32_t i = 0; i < count; i++, from += 2, to += 2) {
    uint8_t lo = read(from), hi = read(from + 1);
    changed |= write(to, lo);
    changed |= write(to + 1, hi);
  }
  if (changed) {
    v.generation++;
    v.last_change = now;
  }
}

void Vga::note_mode_set(Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  v.scanout.settle(v.setup, v.mem);
  v.generation++;
  v.register_generation++;
  v.last_change = now;
  v.note_rows_due();
}

void Vga::set_frame_sink(FrameSink sink) { impl_->sink = std::move(sink); }
void Vga::set_pixels_wanted(PixelsWanted wanted) {
  impl_->pixels_wanted = std::move(wanted);
}
uint64_t Vga::frames_finished() const { return impl_->frames_finished; }
void Vga::set_pixels(Pixels when) {
  Impl& v = *impl_;
  v.catch_up(v.clock);  // lines passed are run under the old policy
  v.scanout.settle(v.setup, v.mem);  // rows put off so far get their pixels
  v.scanout.set_pixels(when);
  v.note_line_due();
}

void Vga::set_reference_path(bool on) {
  impl_->catch_up(impl_->clock);
  reference_ = on;
  impl_->note_write_path();
  impl_->note_line_due();
}

const Frame* Vga::recent_graphics_frame(int back) {
  Impl& v = *impl_;
  return v.scanout.recent(back, v.setup, v.mem);
}

uint64_t Vga::owed_steps() const { return impl_->scanout.owed_steps(); }

const uint8_t* Vga::plane(int i) const { return impl_->mem.plane[i & 3]; }
uint8_t Vga::misc_output() const { return impl_->misc_output; }

uint8_t Vga::seq_reg(uint8_t index) const {
  return index < vga::Sequencer::kCount ? impl_->seq.reg[index] : 0xFF;
}
uint8_t Vga::crtc_reg(uint8_t index) const {
  return index < vga::CrtController::kCount ? impl_->crtc.reg[index] : 0xFF;
}
uint8_t Vga::gc_reg(uint8_t index) const {
  return index < vga::GraphicsController::kCount ? impl_->gc.reg[index] : 0xFF;
}
uint8_t Vga::ac_reg(uint8_t index) const {
  return index < vga::AttributeController::kCount ? impl_->ac.reg[index] : 0xFF;
}
bool Vga::ac_expects_index() const { return impl_->ac.expect_index; }

void Vga::dac_entry(uint8_t i, uint8_t rgb[3]) const {
  for (int c = 0; c < 3; c++) rgb[c] = impl_->dac.color[i][c];
}

double Vga::frame_rate() const { return impl_->beam.geometry().frame_rate(); }

bool Vga::in_vertical_retrace(Time now) const {
  const vga::Beam& b = impl_->beam;
  return b.geometry().in_retrace(b.line_at(now));
}

bool Vga::graphics_mode() const { return impl_->gc.graphics(); }

Time Vga::status_stable_until(Time now) {
  Impl& v = *impl_;
  now = v.catch_up(now);
  return v.beam.status_stable_until(now);
}

}  // namespace emu
