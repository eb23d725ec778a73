// A word fill (REP STOSW) against the same words written one by one: the
// same memory, frames, times and interrupts, wherever the fill lands and
// whatever happens in the middle of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/machine.h"
#include "platform/pc.h"

namespace {

struct Seen {
  std::vector<emu::Time> ticks;     // each timer interrupt: when
  std::vector<uint16_t> sampled;    // and two words it found
  std::vector<std::string> frames;  // every frame's pixels
  std::vector<emu::Time> frame_starts;
};
Seen* seen = nullptr;
bool one_by_one = false;

pc::FarAddr tick(pc::Regs&) {
  seen->ticks.push_back(emu::current->now());
  seen->sampled.push_back(pc::peekw(0xA000, 0x1001));
  seen->sampled.push_back(pc::peekw(0x1000, 0xFFF0));
  pc::outb(0x20, 0x20);
  return 0;
}

void fill(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
  if (!one_by_one) return pc::fillw(seg, off, value, count);
  for (uint16_t i = 0; i < count; i++, off += 2) pc::pokew(seg, off, value);
}

void program() {
  pc::Regs r = {};
  r.ax = 0x0013;
  pc::intcall(0x10, r);
  pc::FarAddr a = pc::handler_address(tick);
  pc::cli();
  pc::pokew(0, 0x20, pc::far_off(a));
  pc::pokew(0, 0x22, pc::far_seg(a));
  pc::outb(0x43, 0x34);  // a period of 1000 counts, about 0.84 ms
  pc::outb(0x40, 0xE8);
  pc::outb(0x40, 0x03);
  pc::sti();
  fill(0xA000, 0x0001, 0x1234, 30000);  // odd start, over many lines
  fill(0x1000, 0xF000, 0xABCD, 5000);   // ordinary memory, wrapping
  fill(0x9FFF, 0x0000, 0x5A0F, 600);    // from memory into the window
  fill(0xBFFF, 0x0008, 0x7E81, 40);     // from the window into ROM
  pc::cli();
}

Seen run(bool words_one_by_one, std::vector<uint8_t>* ram) {
  Seen s;
  seen = &s;
  one_by_one = words_one_by_one;
  emu::Machine m;
  m.power_on();
  m.vga.set_frame_sink([&s](const emu::Frame& f) {
    s.frame_starts.push_back(f.start);
    s.frames.emplace_back(f.rgb.begin(), f.rgb.end());
  });
  emu::RunResult r = emu::run_program(m, program, "");
  EXPECT_EQ(r.stop, emu::Stop::kExit);
  s.ticks.push_back(m.now());
  for (uint32_t a = 0; a < 0x110000; a++) ram->push_back(m.read8(a));
  for (int p = 0; p < 4; p++)
    ram->insert(ram->end(), m.vga.plane(p), m.vga.plane(p) + 65536);
  return s;
}

TEST(MachineFill, IsTheWordsWrittenOneByOne) {
  std::vector<uint8_t> memory_fill, memory_words;
  Seen by_fill = run(false, &memory_fill);
  Seen by_words = run(true, &memory_words);
  ASSERT_GT(by_words.ticks.size(), 20u);
  ASSERT_GT(by_words.frames.size(), 2u);
  EXPECT_EQ(by_fill.ticks, by_words.ticks);
  EXPECT_EQ(by_fill.sampled, by_words.sampled);
  EXPECT_EQ(by_fill.frame_starts, by_words.frame_starts);
  EXPECT_TRUE(by_fill.frames == by_words.frames);
  EXPECT_TRUE(memory_fill == memory_words);
}

}  // namespace
