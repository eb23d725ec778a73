// The interval timer's channel 0 and the interrupt controller's IRQ 0: edge
// times to the input clock cycle, counter reads, and delivery through the
// vector table.
#include <gtest/gtest.h>

#include "emu/machine.h"
#include "emu/pit.h"

namespace {

using emu::kPitHz;
using emu::Pit;
using emu::Time;

constexpr uint16_t kCounter0 = 0x40;
constexpr uint16_t kControl = 0x43;
constexpr uint8_t kMode2 = 0x34;  // counter 0, low then high, rate generator
constexpr uint8_t kMode3 = 0x36;  // counter 0, low then high, square wave
constexpr uint8_t kLatch = 0x00;

Time at_cycle(uint64_t n) { return emu::time_of_cycle(n, kPitHz); }

// Programs channel 0 at `now`; returns the input clock on which the count
// is loaded (the first one after the write).
uint64_t program(Pit& pit, uint8_t control, uint32_t count, Time now) {
  pit.out(kControl, control, now);
  pit.out(kCounter0, (uint8_t)count, now);
  pit.out(kCounter0, (uint8_t)(count >> 8), now);
  return emu::cycles_at(now, kPitHz) + 1;
}

uint16_t read_latched(Pit& pit, Time now) {
  pit.out(kControl, kLatch, now);
  uint8_t lo = pit.in(kCounter0, now);
  return lo | pit.in(kCounter0, now) << 8;
}

TEST(Pit, EdgesComeEveryReloadCyclesAfterTheCountIsTaken) {
  struct Case {
    uint8_t control;
    uint32_t count;   // as written; 0 is 65536
    uint32_t period;  // input cycles between edges
  } cases[] = {
      {kMode2, 16360, 16360}, {kMode3, 17160, 17160}, {kMode3, 1001, 1001},
      {kMode2, 0, 65536},     {kMode3, 0, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << (int)c.control
                                    << " count " << c.count);
    Pit pit;
    Time written = 123456789012ull;  // between two input clocks
    pit.take_edges(written);
    uint64_t start = program(pit, c.control, c.count, written);
    EXPECT_EQ(pit.reload(), c.period);
    EXPECT_TRUE(pit.counting());
    for (uint64_t k = 1; k <= 3; k++) {
      Time edge = at_cycle(start + k * c.period);
      EXPECT_EQ(pit.next_edge(edge - 1), edge);
      EXPECT_EQ(pit.take_edges(edge - 1), 0u) << "edge " << k << " early";
      EXPECT_EQ(pit.take_edges(edge), 1u) << "edge " << k;
    }
  }
}

TEST(Pit, StandardRateHoldsOverHoursOfVirtualTime) {
  Pit pit;  // as the BIOS leaves it: mode 3, count 65536, from cycle 0
  EXPECT_EQ(pit.mode(), 3);
  EXPECT_EQ(pit.reload(), 65536u);
  // Taken in uneven steps, the sum is the exact count: 18.2065 Hz.
  const Time hours = 10 * 3600 * emu::kSecond;
  uint64_t edges = 0;
  for (Time t = 0; t < hours; t += 7777777777ull) edges += pit.take_edges(t);
  edges += pit.take_edges(hours);
  EXPECT_EQ(edges, 10ull * 3600 * kPitHz / 65536);  // 655,434
  EXPECT_EQ(pit.next_edge(hours), at_cycle((edges + 1) * 65536));
}

TEST(Pit, ControlWordStopsTheCountUntilTheNewCount) {
  Pit pit;
  uint64_t start = program(pit, kMode2, 1000, at_cycle(10));
  // The edge before the control word is kept even if nobody asked yet.
  Time control_at = at_cycle(start + 1500);
  pit.out(kControl, kMode2, control_at);
  EXPECT_FALSE(pit.counting());
  EXPECT_EQ(pit.next_edge(control_at), emu::kNever);
  EXPECT_EQ(pit.take_edges(control_at + emu::kSecond), 1u);

  // Half the count written: still stopped.
  Time resume = control_at + emu::kSecond;
  pit.out(kCounter0, 0x2C, resume);
  EXPECT_EQ(pit.take_edges(resume + emu::kSecond), 0u);
  resume += emu::kSecond;
  pit.out(kCounter0, 0x01, resume);  // 012Ch = 300
  uint64_t restart = emu::cycles_at(resume, kPitHz) + 1;
  EXPECT_EQ(pit.next_edge(resume), at_cycle(restart + 300));
  EXPECT_EQ(pit.take_edges(at_cycle(restart + 900)), 3u);
}

TEST(Pit, LatchHoldsTheCountUntilReadAndThenRelatches) {
  Pit pit;
  uint64_t start = program(pit, kMode2, 1000, at_cycle(100));
  // A second latch before the first is read out changes nothing.
  pit.out(kControl, kLatch, at_cycle(start + 250));
  EXPECT_EQ(read_latched(pit, at_cycle(start + 400)), 750);
  EXPECT_EQ(read_latched(pit, at_cycle(start + 400)), 600);
  EXPECT_EQ(read_latched(pit, at_cycle(start + 1999)), 1);
  EXPECT_EQ(read_latched(pit, at_cycle(start + 2000)), 1000);  // reloaded

  // Square wave: counts down by two through each half period.
  start = program(pit, kMode3, 1000, at_cycle(start + 5000));
  EXPECT_EQ(read_latched(pit, at_cycle(start + 100)), 800);
  EXPECT_EQ(read_latched(pit, at_cycle(start + 600)), 800);
}

// The calibration of the field swapping: a trial count that outlasts the
// frame of 17,025 cycles sees no edge between two retraces, a shorter one
// sees one.
TEST(Pit, CalibrationTrialsAgainstOneFrame) {
  const uint64_t frame = 17025;
  struct Case {
    uint32_t count;
    unsigned edges;
  } cases[] = {{17160, 0}, {16910, 1}, {17025, 0}, {17024, 1}, {4660, 3}};
  for (const Case& c : cases) {
    Pit pit;
    Time retrace = 987654321ull;
    pit.take_edges(retrace);
    program(pit, kMode3, c.count, retrace);
    uint64_t next_retrace = emu::cycles_at(retrace, kPitHz) + frame;
    EXPECT_EQ(pit.take_edges(at_cycle(next_retrace)), c.edges)
        << "count " << c.count;
  }
}

// --- The interrupt controller through the machine ---

int ticks = 0;
pc::FarAddr count_tick(pc::Regs&) {
  ticks++;
  return 0;  // no end of interrupt: IRQ 0 stays in service
}

TEST(Pic, DeliversIrq0OnlyWhenEnabledUnmaskedAndNotInService) {
  emu::Machine m;
  m.power_on();
  ticks = 0;
  m.set_vector(8, m.space.map_handler(count_tick));
  const Time tick = 55 * emu::kMillisecond;  // beyond one 54.9 ms period

  m.set_interrupt_flag(false);
  m.advance(tick);
  EXPECT_EQ(ticks, 0);
  m.port_out(0x20, 0x0A);  // OCW3: read the request register
  EXPECT_EQ(m.port_in(0x20) & 1, 1);
  m.set_interrupt_flag(true);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(m.port_in(0x20) & 1, 0);  // taken into service

  m.advance(3 * tick);
  EXPECT_EQ(ticks, 1);  // still in service, later edges wait
  m.port_out(0x20, 0x0B);  // OCW3: read the in-service register
  EXPECT_EQ(m.port_in(0x20) & 1, 1);
  m.port_out(0x20, 0x20);  // non-specific end of interrupt
  EXPECT_EQ(ticks, 2);     // the waiting request comes at once
  m.port_out(0x20, 0x20);

  m.port_out(0x21, 0x01);  // mask IRQ 0
  m.advance(3 * tick);
  EXPECT_EQ(ticks, 2);
  m.port_out(0x21, 0x00);
  EXPECT_EQ(ticks, 3);
}

TEST(Pic, InitializationWordsDoNotReachTheMask) {
  emu::Pic pic;
  pic.out(0x21, 0xFE, 0);
  pic.out(0x20, 0x11, 0);  // ICW1: cascade, ICW4 follows
  EXPECT_EQ(pic.mask(), 0);
  pic.out(0x21, 0x08, 0);  // ICW2: vectors from 08h
  pic.out(0x21, 0x04, 0);  // ICW3
  pic.out(0x21, 0x01, 0);  // ICW4: 8086 mode
  EXPECT_EQ(pic.mask(), 0);
  pic.out(0x21, 0xB8, 0);  // OCW1
  EXPECT_EQ(pic.in(0x21, 0), 0xB8);

  pic.raise_irq0();
  pic.acknowledge_irq0();
  pic.out(0x20, 0x62, 0);  // specific end of interrupt for another level
  EXPECT_TRUE(pic.irq0_in_service());
  pic.out(0x20, 0x60, 0);  // specific end of interrupt for level 0
  EXPECT_FALSE(pic.irq0_in_service());
}

}  // namespace
