// Time passing on the machine: the events that the deadline waits for, the
// timer's edges and the interrupts they raise, the BIOS key wait, and the
// two stretches taken in one step, polls of Input Status 1 and word fills.
#include <algorithm>

#include "emu/machine.h"

namespace emu {

void Machine::advance_to(Time target) {
  // A long step (a mode set, a wait) goes from timer edge to timer edge, so
  // that every period is taken as an interrupt of its own.
  if (target - now_ > kLongStep) {
    for (Time edge = pit.next_edge(now_); edge < target;
         edge = pit.next_edge(now_)) {
      now_ = edge;
      catch_up();
    }
  }
  now_ = target;
  catch_up();
}

// At the deadline, so each step tests first whether there is anything to
// do.
void Machine::catch_up() {
  if (now_ > time_limit_) stop(Stop::kTimeLimit, 0);
  vga.sync(now_);
  if (now_ >= timer_due_) take_timer_edges();
  if (keys.next_timed() <= now_) keys.sync(*this);
  if (if_ && pic.irq0_deliverable()) deliver_interrupts();
  set_deadline();
}

Time Machine::next_event() const {
  if (if_ && pic.irq0_deliverable()) return 0;
  Time t = std::min({vga.event_due(), timer_due_, keys.next_timed()});
  // The limit is passed one picosecond after it.
  return time_limit_ < t ? time_limit_ + 1 : t;
}

void Machine::take_timer_edges() {
  if (pit.take_edges(now_)) pic.raise_irq0();
  timer_due_ = pit.next_edge(now_);
}

void Machine::deliver_interrupts() {
  while (if_ && pic.irq0_deliverable()) {
    pic.acknowledge_irq0();
    irq0_delivered++;
    if_ = false;
    pc::Regs r = {};
    call_far(vector(0x08), r);
    restore_if(true);  // IRET brings back the flags of the interrupted code
  }
}

void Machine::wait_for_key() {
  bool saved = if_;
  restore_if(true);  // the BIOS waits with interrupts enabled
  deliver_interrupts();
  while (!bios.key_waiting(*this)) {
    if (keys.on_key_request(*this, KeyRequest::kWait)) continue;
    Time key = keys.next_key_time(*this);
    if (key == kNever) stop(Stop::kKeyStarved, 0);
    Time next = key;
    Time edge = pit.next_edge(now_);
    if (edge < next) next = edge;
    if (next > time_limit_) next = time_limit_ + 1;
    advance(next > now_ ? next - now_ : kIoCost);
  }
  restore_if(saved);
}

// A program that reads Input Status 1 again straight after reading it is
// waiting for the beam. Up to the last read before the status changes every
// read would give the same value with nothing else happening, so the clock
// moves there at once: the same reads a real PC makes, without making them
// one by one. A timer edge (with interrupts enabled), a timed key or the
// time limit ends the stretch early.
void Machine::skip_polls() {
  Time until = poll_stable_until_;
  if (if_) until = std::min(until, pit.next_edge(now_));
  until = std::min(until, keys.next_timed());
  until = std::min(until, time_limit_);
  if (until <= now_) return;
  Time polls = (until - now_ + kIoCost - 1) / kIoCost;  // reads before `until`
  if (polls < 2) return;
  if (port_trace) {
    // Observers see every read: the value is the one the first read gives.
    uint8_t v = io_in(poll_port_);
    Time t = now_;
    for (Time i = 0; i + 1 < polls; i++, t += kIoCost)
      port_trace(poll_port_, v, false, t);
  }
  advance((polls - 1) * kIoCost);
}

// The words of a fill written one a cycle, as REP STOSW does; the words up
// to the next event (of the beam, a timer edge, a timed key, the time
// limit) go in at once, since nothing can tell them from words written one
// by one: the scan-out, the timer and an interrupt handler see them only
// from that event on.
void Machine::mem_fill16(uint16_t seg, uint16_t off, uint16_t value,
                         uint16_t count) {
  while (count > 0) {
    vga.sync(now_);  // lines passed are scanned before the words land
    Time next = std::min({vga.event_due(), vga.rows_due(), timer_due_,
                          keys.next_timed(),
                          time_limit_ == kNever ? kNever : time_limit_ + 1});
    // The words written before `next`, at least the one due now.
    uint32_t n = next > now_ ? (uint32_t)std::min<Time>(
                                   (next - now_ - 1) / kMemCost + 1, count)
                             : 1;
    // Not across the end of the segment, where the offset wraps.
    uint32_t before_wrap = (0x10000u - off) / 2;
    if (n > before_wrap) n = before_wrap ? before_wrap : 1;
    if (n == 1) {
      write8(linear(seg, off), (uint8_t)value);
      write8(linear(seg, (uint16_t)(off + 1)), (uint8_t)(value >> 8));
    } else {
      store_words(linear(seg, off), n, value, now_ + (n - 1) * kMemCost);
    }
    off = (uint16_t)(off + 2 * n);
    count = (uint16_t)(count - n);
    // One step, however long: it ends at the word after the first event,
    // which is taken there, as after any call.
    now_ += n * kMemCost;
    if (now_ >= deadline_) catch_up();
  }
}

void Machine::store_words(uint32_t at, uint32_t n, uint16_t value,
                          Time last) {
  // Each word's low byte at its first address: the pattern by the parity
  // of the addresses.
  uint16_t by_parity = at & 1 ? (uint16_t)(value >> 8 | value << 8) : value;
  uint32_t end = at + 2 * n;
  for (; at < end && at < kVideoStart; at++)
    ram_[at] = (uint8_t)(at & 1 ? by_parity >> 8 : by_parity);
  uint32_t video_end = std::min(end, kRomStart);
  if (at < video_end) vga.fill(at, video_end - at, by_parity, last);
  // ROM and what lies past it take no writes.
}

}  // namespace emu
