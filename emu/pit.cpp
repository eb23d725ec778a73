// The 8254 interval timer, channel 0.
//
// Nothing ticks: the counter and the output are worked out from the input
// clock cycle on which the count was loaded, so hours of virtual time carry
// no drift and the next edge is known without stepping.
#include "emu/pit.h"

#include <limits.h>

namespace emu {

namespace {
constexpr uint16_t kCounter0 = 0x40;
constexpr uint16_t kControl = 0x43;

// Control word fields.
constexpr uint8_t kSelectShift = 6;   // 0..2 counter, 3 read-back
constexpr uint8_t kAccessShift = 4;   // 0 latch, 1 LSB, 2 MSB, 3 LSB then MSB
constexpr uint8_t kModeShift = 1;
constexpr uint8_t kReadBack = 3;
constexpr uint8_t kReadBackNoCount = 0x20;  // read-back: do not latch counts
constexpr uint8_t kReadBackCounter0 = 0x02;

enum : uint8_t { kAccessLatch = 0, kAccessLow = 1, kAccessHigh = 2 };
}  // namespace

Pit::Pit() {}

bool Pit::claims_port(uint16_t port) const {
  return port >= kCounter0 && port <= kControl;
}

uint8_t Pit::mode() const { return mode_; }
uint32_t Pit::reload() const { return reload_; }
bool Pit::counting() const { return counting_; }

uint16_t Pit::value_at(uint64_t cycle) const {
  if (cycle < start_cycle_) return (uint16_t)reload_;
  uint64_t e = cycle - start_cycle_;
  uint32_t r = reload_;
  switch (mode_) {
    case 2:  // counts r down to 1, reloads on the clock it would reach 0
      return (uint16_t)(r - e % r);
    case 3: {
      // Steps of two through each half; an odd count has the longer half
      // high.
      uint32_t high = (r + 1) / 2;
      uint32_t h = (uint32_t)(e % r);
      uint32_t p = h < high ? h : h - high;
      return (uint16_t)((r & ~1u) - 2 * p);
    }
    case 0:
    case 4:  // one pass, then the counter wraps and keeps going
      return (uint16_t)(r - (uint32_t)(e & 0xFFFF));
    default:  // modes 1 and 5 wait for a gate trigger that never comes
      return (uint16_t)r;
  }
}

uint64_t Pit::edges_to(uint64_t cycle) const {
  if (!counting_ || cycle <= start_cycle_) return 0;
  uint64_t e = cycle - start_cycle_;
  switch (mode_) {
    case 2:
    case 3:  // the output rises as each period ends
      return e / reload_;
    case 0:  // the output rises at the terminal count and stays high
      return e >= reload_ ? 1 : 0;
    case 4:  // one clock low at the terminal count, then high again
      return e >= (uint64_t)reload_ + 1 ? 1 : 0;
    default:  // the gate of channel 0 is tied high: no trigger, no edge
      return 0;
  }
}

void Pit::settle(Time now) {
  // Nothing to count before the next edge: the common case, kept cheap
  // because the machine asks after every bus cycle.
  if (now <= edges_taken_to_ || now < next_edge_at_) return;
  uint64_t c = cycles_at(now, kPitHz);
  edges_pending_ += edges_to(c) - edges_to(cycles_taken_to_);
  edges_taken_to_ = now;
  cycles_taken_to_ = c;
  next_edge_at_ = next_edge(now);
}

unsigned Pit::take_edges(Time now) {
  settle(now);
  uint64_t n = edges_pending_;
  edges_pending_ = 0;
  return n > UINT_MAX ? UINT_MAX : (unsigned)n;
}

Time Pit::next_edge(Time now) const {
  if (!counting_) return kNever;
  if (now < next_edge_at_) return next_edge_at_;  // no edge comes before it
  uint64_t c = cycles_at(now, kPitHz);
  uint64_t edge;
  switch (mode_) {
    case 2:
    case 3:
      edge = start_cycle_ + (edges_to(c) + 1) * reload_;
      break;
    case 0:
      edge = start_cycle_ + reload_;
      break;
    case 4:
      edge = start_cycle_ + reload_ + 1;
      break;
    default:
      return kNever;
  }
  return edge > c ? time_of_cycle(edge, kPitHz) : kNever;
}

uint8_t Pit::in(uint16_t port, Time now) {
  if (port != kCounter0) return 0xFF;  // counters 1, 2 and the control port
  uint16_t v = latched_    ? latch_
               : counting_ ? value_at(cycles_at(now, kPitHz))
                           : held_;
  uint8_t byte;
  bool done = true;  // the value has been read out completely
  if (access_ == kAccessLow) {
    byte = (uint8_t)v;
  } else if (access_ == kAccessHigh) {
    byte = (uint8_t)(v >> 8);
  } else {
    byte = read_high_next_ ? (uint8_t)(v >> 8) : (uint8_t)v;
    done = read_high_next_;
    read_high_next_ = !read_high_next_;
  }
  if (done) latched_ = false;
  return byte;
}

void Pit::out(uint16_t port, uint8_t value, Time now) {
  if (port == kControl) {
    uint8_t select = value >> kSelectShift;
    uint16_t shown = counting_ ? value_at(cycles_at(now, kPitHz)) : held_;
    if (select == kReadBack) {
      // Only the count part of a read-back matters here.
      if (!(value & kReadBackNoCount) && (value & kReadBackCounter0) &&
          !latched_) {
        latch_ = shown;
        latched_ = true;
      }
      return;
    }
    if (select != 0) return;  // counters 1 and 2 are not wired to anything
    uint8_t access = (value >> kAccessShift) & 3;
    if (access == kAccessLatch) {
      // A second latch before the first is read out is ignored.
      if (!latched_) {
        latch_ = shown;
        latched_ = true;
      }
      return;
    }
    // A control word stops the count until the new count arrives.
    settle(now);
    held_ = shown;
    counting_ = false;
    next_edge_at_ = kNever;
    mode_ = (value >> kModeShift) & 7;
    if (mode_ > 5) mode_ -= 4;  // 6 and 7 are 2 and 3 (the 8254 ignores bit 3)
    access_ = access;           // BCD (bit 0) is not supported: binary
    write_high_next_ = false;
    read_high_next_ = false;
    latched_ = false;
    return;
  }
  if (port != kCounter0) return;

  uint32_t count;
  if (access_ == kAccessLow) {
    count = value;
  } else if (access_ == kAccessHigh) {
    count = (uint32_t)value << 8;
  } else if (!write_high_next_) {
    low_byte_ = value;
    write_high_next_ = true;
    return;
  } else {
    count = low_byte_ | (uint32_t)value << 8;
    write_high_next_ = false;
  }
  // The count is taken on the first input clock after the write.
  settle(now);
  reload_ = count ? count : 65536;
  start_cycle_ = cycles_at(now, kPitHz) + 1;
  counting_ = true;
  next_edge_at_ = 0;  // the old count's edge no longer comes
  next_edge_at_ = next_edge(now);
}

}  // namespace emu
