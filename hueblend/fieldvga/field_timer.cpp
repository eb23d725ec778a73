// Field swapping from the timer interrupt, locked to the vertical retrace.
//
// The timer is calibrated to a period just under one frame; every interrupt
// then swaps the field, waits for the retrace to begin and restarts the timer
// from there, so each interrupt comes a little ahead of the next retrace.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/fieldvga/vga_ports.h"

namespace fieldvga {

namespace {

constexpr uint16_t kVectorSegment = 0x0000;
constexpr uint16_t kTimerVectorOffset = 8 * 4;  // interrupt 8, IRQ 0

constexpr uint16_t kFirstTrial = 0x1234;
constexpr uint16_t kTrialStep = 250;
constexpr uint16_t kRetraceMargin = 800;  // timer cycles before the retrace

void set_timer_vector(pc::FarAddr a) {
  pc::cli();  // the two words must change together
  pc::pokew(kVectorSegment, kTimerVectorOffset, pc::far_off(a));
  pc::pokew(kVectorSegment, kTimerVectorOffset + 2, pc::far_seg(a));
  pc::sti();
}

void load_timer(uint8_t command, uint16_t count) {
  pc::outb(kTimerCommand, command);
  pc::outb(kTimerCount0, (uint8_t)count);  // low byte, then high byte
  pc::outb(kTimerCount0, (uint8_t)(count >> 8));
}

void wait_retrace_start() {
  while (pc::inb(kInputStatus1) & kVerticalRetrace) {
  }
  while (!(pc::inb(kInputStatus1) & kVerticalRetrace)) {
  }
}

}  // namespace

void sync_timer() {
  state.timer_count = kFirstTrial;

  pc::Regs r = {};
  r.ah = 0x35;  // get interrupt vector
  r.al = 0x08;
  pc::intcall(0x21, r);
  state.saved_timer_vector = pc::make_far(r.es, r.bx);

  set_timer_vector(pc::handler_address(calibration_tick));
  wait_retrace_start();

  // Each trial runs from one retrace start to the next; the first whose
  // period outlasts the frame sees no interrupt. The retrace that ends a
  // trial starts the next one.
  for (;;) {
    load_timer(kTimer0SquareWave, state.timer_count);
    state.calibration_ticks = 0;
    wait_retrace_start();
    if (state.calibration_ticks == 0) break;
    state.timer_count = (uint16_t)(state.timer_count + kTrialStep);
  }

  // Counting from this retrace start, the next interrupt comes a little
  // ahead of the next retrace.
  state.timer_count = (uint16_t)(state.timer_count - kRetraceMargin);
  load_timer(kTimer0RateGenerator, state.timer_count);

  set_timer_vector(pc::handler_address(field_tick));
}

void restore_timer() {
  pc::cli();
  load_timer(kTimer0SquareWave, 0);  // 65,536: the standard 18.2 Hz
  pc::FarAddr saved = state.saved_timer_vector;
  pc::pokew(kVectorSegment, kTimerVectorOffset, pc::far_off(saved));
  pc::pokew(kVectorSegment, kTimerVectorOffset + 2, pc::far_seg(saved));
  pc::sti();
}

pc::FarAddr calibration_tick(pc::Regs&) {
  state.calibration_ticks = (uint16_t)(state.calibration_ticks + 1);
  pc::outb(kPicCommand, kEndOfInterrupt);
  return 0;  // nothing passed on: the system clock stands still meanwhile
}

pc::FarAddr field_tick(pc::Regs&) {
  state.swap_count = (uint16_t)(state.swap_count + 1);
  uint16_t start = (uint16_t)(state.start_address + 0x8000);
  state.start_address = start;
  // Only the high byte changes; the display takes it over at the retrace.
  pc::outw(kCrtcIndex, (uint16_t)((start & 0xFF00) | kStartAddressHigh));

  // No wait for the retrace to end first: an interrupt that arrives late,
  // inside a retrace, goes straight on.
  while (!(pc::inb(kInputStatus1) & kVerticalRetrace)) {
  }
  uint16_t count = state.timer_count;
  load_timer(kTimer0RateGenerator, count);

  // Pass on about as many ticks as the standard timer would have given
  // for the cycles counted: one each time the accumulator wraps.
  uint16_t before = state.tick_accumulator;
  uint16_t after = (uint16_t)(before + count);
  state.tick_accumulator = after;
  if (after > before) {
    pc::outb(kPicCommand, kEndOfInterrupt);
    return 0;
  }
  return state.saved_timer_vector;  // that handler ends the interrupt
}

void frame_count_set(uint16_t count) { state.swap_count = count; }

uint16_t frame_count_get() { return state.swap_count; }

}  // namespace fieldvga
