// int 16h and the key buffer in the BIOS data area, Ctrl-Break through
// int 1Bh, and the timer tick of int 08h.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "emu/machine.h"

namespace {

uint16_t bda16(emu::Machine& m, uint16_t off) {
  return m.read16(emu::Machine::linear(0x40, off));
}

class BiosKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    m.power_on();
    m.on_key_consumed = [this] { consumed++; };
  }
  pc::Regs int16(uint8_t ah) {
    pc::Regs r = {};
    r.ah = ah;
    r.zero = 2;  // neither answer, so a missing one shows
    m.software_interrupt(0x16, r);
    return r;
  }
  emu::Machine m;
  int consumed = 0;
};

TEST_F(BiosKeyboard, TestDoesNotRemoveReadDoes) {
  pc::Regs r = int16(0x01);
  EXPECT_EQ(1, r.zero);
  m.bios.strike(m, 0x1E61, false);  // 'a'
  m.bios.strike(m, 0x3062, false);  // 'b'
  for (int i = 0; i < 2; i++) {
    r = int16(0x01);
    EXPECT_EQ(0, r.zero);
    EXPECT_EQ(0x1E61, r.ax);
  }
  EXPECT_EQ(0x1E61, int16(0x00).ax);
  EXPECT_EQ(1, consumed);
  EXPECT_EQ(0x3062, int16(0x10).ax);
  EXPECT_EQ(2, consumed);
  EXPECT_EQ(1, int16(0x11).zero);
  EXPECT_FALSE(m.bios.key_waiting(m));
}

TEST_F(BiosKeyboard, GreyKeysAndExtendedKeysPerFunction) {
  struct Case {
    uint16_t code;
    uint16_t old_functions;  // 00h and 01h
    uint16_t new_functions;  // 10h and 11h
  };
  const Case cases[] = {
      {0x48E0, 0x4800, 0x48E0},  // grey Up
      {0x53E0, 0x5300, 0x53E0},  // grey Del
      {0x3B00, 0x3B00, 0x3B00},  // F1: ASCII 0 and the scan code
      {0x00E0, 0x00E0, 0x00E0},  // Alt+224 typed on the keypad: a character
      {0x1C0D, 0x1C0D, 0x1C0D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    m.bios.strike(m, c.code, false);
    EXPECT_EQ(c.old_functions, int16(0x01).ax);
    EXPECT_EQ(c.new_functions, int16(0x11).ax);
    EXPECT_EQ(c.old_functions, int16(0x00).ax);
    m.bios.strike(m, c.code, false);
    EXPECT_EQ(c.new_functions, int16(0x10).ax);
  }
}

TEST_F(BiosKeyboard, BufferHoldsFifteenKeysAndWraps) {
  for (uint16_t i = 1; i <= 16; i++) m.bios.strike(m, i, false);
  // One slot stays free: the sixteenth key is dropped.
  for (uint16_t i = 1; i <= 15; i++) EXPECT_EQ(i, int16(0x10).ax);
  EXPECT_FALSE(m.bios.key_waiting(m));

  // Head and tail walk round the buffer without losing order.
  for (uint16_t i = 100; i < 140; i++) {
    m.bios.strike(m, i, false);
    m.bios.strike(m, (uint16_t)(i + 1000), false);
    EXPECT_EQ(i, int16(0x10).ax);
    EXPECT_EQ(i + 1000, int16(0x10).ax);
    uint16_t head = bda16(m, emu::bda::kKbdHead);
    EXPECT_GE(head, 0x1E);
    EXPECT_LT(head, 0x3E);
  }
}

TEST_F(BiosKeyboard, SettingHeadToTailEmptiesTheBuffer) {
  m.bios.strike(m, 0x1E61, false);
  m.bios.strike(m, 0x1E61, false);
  m.write16(emu::Machine::linear(0x40, emu::bda::kKbdHead),
            bda16(m, emu::bda::kKbdTail));
  EXPECT_EQ(1, int16(0x01).zero);
}

TEST_F(BiosKeyboard, ShiftFlags) {
  m.write8(emu::Machine::linear(0x40, emu::bda::kKbdFlags), 0x0A);
  EXPECT_EQ(0x0A, int16(0x02).al);
}

// What the int 1Bh handler of the test saw.
struct BreakSeen {
  int calls = 0;
  bool buffer_empty = false;
  uint8_t flag = 0;
} g_break;
emu::Machine* g_machine = nullptr;

pc::FarAddr on_break(pc::Regs&) {
  g_break.calls++;
  g_break.buffer_empty = !g_machine->bios.key_waiting(*g_machine);
  g_break.flag = g_machine->read8(emu::Machine::linear(0x40, 0x71));
  return 0;
}

TEST_F(BiosKeyboard, CtrlBreakEmptiesBufferCallsInt1BAndLeavesANullKey) {
  g_break = BreakSeen();
  g_machine = &m;
  m.set_vector(0x1B, m.space.map_handler(on_break));
  m.bios.strike(m, 0x1E61, false);
  m.bios.strike(m, 0x3062, false);
  m.bios.strike(m, 0, true);
  EXPECT_EQ(1, g_break.calls);
  EXPECT_TRUE(g_break.buffer_empty);
  EXPECT_EQ(0x80, g_break.flag & 0x80);
  EXPECT_EQ(0x0000, int16(0x00).ax);
  EXPECT_EQ(1, int16(0x01).zero);
  g_machine = nullptr;
}

// --- int 08h ---

int g_user_ticks = 0;
pc::FarAddr on_user_tick(pc::Regs&) {
  g_user_ticks++;
  return 0;
}

uint32_t ticks(emu::Machine& m) {
  return bda16(m, emu::bda::kTimerTicks) |
         (uint32_t)bda16(m, emu::bda::kTimerTicks + 2) << 16;
}

TEST_F(BiosKeyboard, TimerTicksAtEighteenHertzAndCallsInt1C) {
  g_user_ticks = 0;
  m.set_vector(0x1C, m.space.map_handler(on_user_tick));
  uint32_t before = ticks(m);
  uint64_t irqs = m.irq0_delivered;
  // In steps, as a running program's platform calls move the clock.
  for (int i = 0; i < 10000; i++) m.advance(emu::kMillisecond);
  // 1,193,182 Hz / 65536 = 18.2 ticks a second.
  EXPECT_NEAR(182, (int)(ticks(m) - before), 1);
  EXPECT_EQ((int)(m.irq0_delivered - irqs), g_user_ticks);
  EXPECT_EQ(m.irq0_delivered - irqs, ticks(m) - before);
  // Every tick ended its interrupt, or the next one would not come.
  EXPECT_FALSE(m.pic.irq0_in_service());
}

TEST_F(BiosKeyboard, TickCountWrapsAtMidnight) {
  m.write16(emu::Machine::linear(0x40, emu::bda::kTimerTicks), 0x00AF);
  m.write16(emu::Machine::linear(0x40, emu::bda::kTimerTicks + 2), 0x0018);
  uint64_t irqs = m.irq0_delivered;
  while (m.irq0_delivered == irqs) m.advance(emu::kMillisecond);
  EXPECT_EQ(0u, ticks(m));
  EXPECT_EQ(1, m.read8(emu::Machine::linear(0x40, emu::bda::kTimerOverflow)));
}

}  // namespace
