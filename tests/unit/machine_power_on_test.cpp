// A machine powered on again is as good as a new one: a program run on it
// after another program gives the same text, frames, times and memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/machine.h"
#include "vgapc/programs/programs.h"

namespace {

struct Outcome {
  emu::RunResult result;
  emu::Time end;
  std::string text;
  std::vector<emu::Time> frame_starts;
  std::vector<uint8_t> planes;
  uint64_t irq0;
};

// COLCHART to its end, Enter struck when the chart has stood still.
Outcome run_colchart(emu::Machine& m) {
  Outcome o;
  m.mirror.set_sink([&o](const std::string& s) { o.text += s; });
  m.vga.set_frame_sink(
      [&o](const emu::Frame& f) { o.frame_starts.push_back(f.start); });
  m.keys.set_auto_enter(true);
  const vgapc::Program* p = vgapc::find_program("colchart");
  p->reset();
  o.result = emu::run_program(m, p->entry, "");
  o.end = m.now();
  for (int i = 0; i < 4; i++)
    o.planes.insert(o.planes.end(), m.vga.plane(i), m.vga.plane(i) + 65536);
  o.irq0 = m.irq0_delivered;
  // The sinks are settings that outlive a power-on; `o` does not.
  m.mirror.set_sink(nullptr);
  m.vga.set_frame_sink(nullptr);
  return o;
}

TEST(MachinePowerOn, AgainIsAsGoodAsNew) {
  emu::Machine fresh;
  fresh.power_on();
  Outcome want = run_colchart(fresh);
  ASSERT_EQ(want.result.stop, emu::Stop::kExit);
  ASSERT_GT(want.frame_starts.size(), 10u);

  emu::Machine reused;
  reused.power_on();
  run_colchart(reused);
  reused.vga.set_pixels(emu::Pixels::kOnDemand);  // a setting: it stays
  reused.power_on();
  Outcome got = run_colchart(reused);

  EXPECT_EQ(got.result.stop, want.result.stop);
  EXPECT_EQ(got.result.exit_code, want.result.exit_code);
  EXPECT_EQ(got.end, want.end);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.frame_starts, want.frame_starts);
  EXPECT_TRUE(got.planes == want.planes);
  EXPECT_EQ(got.irq0, want.irq0);
}

}  // namespace
