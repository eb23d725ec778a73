// Field swapping from the timer interrupt: the calibration, the alternation
// of the fields, the ticks passed on to the system clock and the way back to
// the standard timer.
#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using TimerTest = HueTest;

constexpr double kMs = 1e9;  // picoseconds per millisecond

// Times of the program's timer commands and start-address writes.
struct Events {
  std::vector<emu::Time> trial_starts;  // command 36h (mode 3)
  std::vector<emu::Time> restarts;      // command 34h (mode 2)
  std::vector<emu::Time> swaps;         // Start Address High written
  std::vector<emu::Time> own_eois;      // end of interrupt from the program
  std::vector<uint16_t> counts;         // counts written to channel 0
};

Events events_of(const std::vector<Cycle>& trace) {
  Events e;
  for (size_t i = 0; i < trace.size(); i++) {
    const Cycle& c = trace[i];
    if (!c.out) continue;
    if (c.port == 0x43 && c.value == 0x36) e.trial_starts.push_back(c.at);
    if (c.port == 0x43 && c.value == 0x34) e.restarts.push_back(c.at);
    if (c.port == 0x3D4 && c.value == 0x0C && i + 1 < trace.size() &&
        trace[i + 1].port == 0x3D5)
      e.swaps.push_back(c.at);
    if (c.port == 0x20 && c.value == 0x20) e.own_eois.push_back(c.at);
    if (c.port == 0x40 && i + 1 < trace.size() && trace[i + 1].port == 0x40 &&
        i > 0 && trace[i - 1].port == 0x43)
      e.counts.push_back((uint16_t)(c.value | trace[i + 1].value << 8));
  }
  return e;
}

// Start addresses of the frames shown from `from` to `to`.
std::vector<uint16_t> fields_between(const std::vector<Shown>& frames,
                                     emu::Time from, emu::Time to) {
  std::vector<uint16_t> s;
  for (const Shown& f : frames)
    if (f.start > from && f.start < to) s.push_back(f.start_address);
  return s;
}

TEST_F(TimerTest, CalibrationEndsAt16360After51Trials) {
  static std::vector<uint32_t> ticks_at_commands;
  ticks_at_commands.clear();
  auto traced = m.port_trace;
  m.port_trace = [this, traced](uint16_t port, uint8_t value, bool out,
                                emu::Time at) {
    if (out && port == 0x43) ticks_at_commands.push_back(bios_ticks());
    traced(port, value, out, at);
  };
  Run([] {
    fixture->tracing = true;
    fieldvga::field_mode_on();
  });
  Events e = events_of(trace);

  EXPECT_EQ(fieldvga::state.timer_count, 16360);
  ASSERT_EQ(e.trial_starts.size(), 51u);
  ASSERT_EQ(e.restarts.size(), 1u);
  ASSERT_EQ(e.counts.size(), 52u);
  for (int k = 0; k < 51; k++) EXPECT_EQ(e.counts[k], 4660 + 250 * k) << k;
  EXPECT_EQ(e.counts[51], 16360);

  // 51 frames of 14.27 ms; the system clock stands still meanwhile.
  double ms = (e.restarts[0] - e.trial_starts[0]) / kMs;
  EXPECT_NEAR(ms, 51 * 14.268, 1.0);
  EXPECT_EQ(ticks_at_commands.front(), ticks_at_commands.back());
  EXPECT_EQ(m.space.handler(m.vector(0x08)), fieldvga::field_tick);
  EXPECT_EQ(m.pit.mode(), 2);
  EXPECT_EQ(m.pit.reload(), 16360u);
}

TEST_F(TimerTest, FieldsAlternateOddFirstJustAheadOfTheRetrace) {
  static uint16_t after_wrap;
  static emu::Time set_at;
  Run([] {
    fixture->tracing = true;
    fieldvga::field_mode_on();
    IdleUntil(now() + emu::kSecond);
    fieldvga::frame_count_set(65534);
    set_at = now();
    IdleUntil(now() + 4 * kFrame);
    after_wrap = fieldvga::frame_count_get();
    fieldvga::field_mode_off();
  });
  Events e = events_of(trace);
  ASSERT_EQ(e.restarts.size(), 1 + e.swaps.size());
  emu::Time installed = e.restarts[0], restored = e.trial_starts.back();

  std::vector<uint16_t> shown = fields_between(frames, installed, restored);
  ASSERT_GT(shown.size(), 70u);
  // The frame after the calibration keeps the even field of the mode set;
  // the first swap brings the odd one, then every frame changes.
  for (size_t i = 0; i + 1 < shown.size(); i++)
    ASSERT_EQ(shown[i], i % 2 ? 0x8000 : 0x0000) << "frame " << i;

  // Each swap is made shortly before a retrace: the timer is restarted,
  // at the retrace start, 550 to 800 timer cycles after the interrupt.
  for (size_t i = 0; i < e.swaps.size(); i++) {
    double ms = (e.restarts[i + 1] - e.swaps[i]) / kMs;
    EXPECT_GT(ms, 0.45) << "swap " << i + 1;
    EXPECT_LT(ms, 0.68) << "swap " << i + 1;
  }

  // swap_count counts on through its wrap.
  size_t since_set = 0;
  for (emu::Time t : e.swaps) since_set += t > set_at;
  ASSERT_GE(since_set, 3u);
  EXPECT_EQ(after_wrap, (uint16_t)(65534 + since_set));
}

// An interrupt 8 handler standing for the system's own: it records the swap
// on which it runs and passes on to the BIOS.
struct ClockSpy {
  bool swapping = false;
  std::vector<uint16_t> swaps;
  std::vector<bool> in_service;
};
ClockSpy clock_spy;

pc::FarAddr clock_handler(pc::Regs&) {
  if (clock_spy.swapping) {
    clock_spy.swaps.push_back((uint16_t)fieldvga::state.swap_count);
    clock_spy.in_service.push_back(emu::current->pic.irq0_in_service());
  }
  return emu::rom::kInt08;
}

TEST_F(TimerTest, SavedHandlerRunsOnSwaps5_9_13_17) {
  clock_spy = ClockSpy();
  static pc::FarAddr spy_address;
  Run([] {
    spy_address = pc::handler_address(clock_handler);
    pc::cli();
    pc::pokew(0, 0x20, pc::far_off(spy_address));
    pc::pokew(0, 0x22, pc::far_seg(spy_address));
    pc::sti();
    fieldvga::field_mode_on();
    fixture->tracing = true;
    clock_spy.swapping = true;
    IdleUntil(now() + 30 * kFrame);
    clock_spy.swapping = false;
    fixture->tracing = false;
    fieldvga::field_mode_off();
  });
  EXPECT_EQ(fieldvga::state.saved_timer_vector, spy_address);
  std::vector<uint16_t> want = {5, 9, 13, 17, 21, 25, 29};
  ASSERT_GE(clock_spy.swaps.size(), want.size());
  clock_spy.swaps.resize(want.size());
  EXPECT_EQ(clock_spy.swaps, want);
  for (bool b : clock_spy.in_service) EXPECT_TRUE(b);

  // The other swaps end the interrupt themselves.
  Events e = events_of(trace);
  ASSERT_GE(e.swaps.size(), 29u);
  for (size_t k = 1; k <= 29; k++) {
    emu::Time from = e.swaps[k - 1];
    emu::Time to = k < e.swaps.size() ? e.swaps[k] : emu::kNever;
    int eois = 0;
    for (emu::Time t : e.own_eois) eois += t > from && t < to;
    bool passed_on = k % 4 == 1 && k > 1;
    EXPECT_EQ(eois, passed_on ? 0 : 1) << "swap " << k;
  }
  EXPECT_FALSE(m.pic.irq0_in_service());
  // The handler found before is back on interrupt 8.
  EXPECT_EQ(m.vector(0x08), spy_address);
}

TEST_F(TimerTest, SystemClockRunsSlowWhileSwappingAndRecoversAfter) {
  static double swapping_hz, standard_hz;
  Run([] {
    fieldvga::field_mode_on();
    emu::Time t0 = now();
    uint32_t n0 = fixture->bios_ticks();
    IdleUntil(t0 + 10 * emu::kSecond);
    swapping_hz = (fixture->bios_ticks() - n0) / ((now() - t0) / 1e12);
    fieldvga::field_mode_off();
    t0 = now();
    n0 = fixture->bios_ticks();
    IdleUntil(t0 + 10 * emu::kSecond);
    standard_hz = (fixture->bios_ticks() - n0) / ((now() - t0) / 1e12);
  });
  EXPECT_NEAR(swapping_hz, 70.09 * 16360 / 65536, 0.15);  // 17.5
  EXPECT_NEAR(standard_hz, 1193182.0 / 65536, 0.15);      // 18.2
  EXPECT_EQ(m.pit.mode(), 3);
  EXPECT_EQ(m.pit.reload(), 65536u);
  EXPECT_TRUE(m.pit.counting());
  EXPECT_EQ(m.vector(0x08), emu::rom::kInt08);
}

// Interrupts kept off from just after a swap (a retrace start) until past
// the next retrace start: that retrace is missed, one field shows for two
// frames, and the alternation goes on. How the interrupts that were due meet
// the late handler decides what else is seen.
TEST_F(TimerTest, InterruptHeldOffPastARetraceShowsOneFieldTwice) {
  struct Case {
    const char* what;
    emu::Time hold;
    int repeats;      // frames showing the same field as the one before
    int longest_run;  // most frames in a row showing one field
  };
  static const Case cases[] = {
      // Past the time the timer's next period ends too: both requests are
      // one, the handler swaps, waits for the retrace and restarts the timer.
      {"until just before the following retrace", 28 * emu::kMillisecond, 1,
       2},
      // The timer's next period ends while the late handler waits for the
      // retrace; that request is taken as soon as it returns, a second swap
      // within the retrace, so the other field shows twice as well.
      {"well into the next frame", 20 * emu::kMillisecond, 2, 2},
      // The late handler finds the retrace still on and restarts the timer
      // at once; its next swap, before the following retrace, undoes the
      // late one before it is shown.
      {"into the retrace", kFrame + 30 * emu::kMicrosecond, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    static const Case* current;
    static emu::Time held_from, held_to;
    current = &c;
    frames.clear();
    Run([] {
      fieldvga::field_mode_on();
      IdleUntil(now() + 20 * kFrame);
      uint16_t s = fieldvga::state.swap_count;
      while (fieldvga::state.swap_count == s) pc::peekb(0x0040, 0x006C);
      held_from = now();
      pc::cli();
      SpinUntil(held_from + current->hold);
      held_to = now();
      pc::sti();
      IdleUntil(now() + 20 * kFrame);
      fieldvga::field_mode_off();
    });
    std::vector<uint16_t> shown =
        fields_between(frames, held_from - 15 * kFrame, held_to + 15 * kFrame);
    ASSERT_GE(shown.size(), 28u);
    int repeats = 0, run = 1, longest = 1;
    for (size_t i = 1; i < shown.size(); i++) {
      bool same = shown[i] == shown[i - 1];
      repeats += same;
      run = same ? run + 1 : 1;
      if (run > longest) longest = run;
    }
    EXPECT_EQ(repeats, c.repeats);
    EXPECT_EQ(longest, c.longest_run);
    // The swapping went on: the last frames alternate again.
    size_t n = shown.size();
    for (size_t i = n - 10; i + 1 < n; i++) EXPECT_NE(shown[i], shown[i + 1]);
  }
}

}  // namespace
}  // namespace hbtest
