// DOS console and kernel services: output through the BIOS, key input
// straight from the keyboard buffer, vectors, version, unknown functions and
// program end.
#include <gtest/gtest.h>

#include <string>

#include "emu/machine.h"

namespace {

class DosConsole : public testing::Test {
 protected:
  void SetUp() override {
    m_.power_on();
    m_.on_key_consumed = [this] { consumed_++; };
  }
  pc::Regs dos(pc::Regs r) {
    m_.software_interrupt(0x21, r);
    return r;
  }
  pc::Regs direct_input() {
    pc::Regs r = {};
    r.ah = 0x06;
    r.dl = 0xFF;
    return dos(r);
  }
  uint8_t cursor_column() {
    return m_.read8(emu::Machine::linear(emu::bda::kSeg, emu::bda::kCursorPos));
  }
  uint8_t screen_char(int column) { return m_.read8(0xB8000 + 2 * column); }

  emu::Machine m_;
  int consumed_ = 0;
};

TEST_F(DosConsole, OutputReachesTheScreenThroughTeletype) {
  // 09h: "$"-terminated, a tab moves to the next multiple of eight.
  std::string text = "Hi\tX$never";
  pc::FarAddr a = m_.space.map_data(text.c_str(), (uint16_t)text.size());
  pc::Regs r = {};
  r.ah = 0x09;
  r.ds = pc::far_seg(a);
  r.dx = pc::far_off(a);
  dos(r);
  EXPECT_EQ(cursor_column(), 9);

  r = {};
  r.ah = 0x02;
  r.dl = 'y';
  dos(r);
  r.ah = 0x06;
  r.dl = 'z';
  dos(r);

  // 40h to standard output, from emulated memory.
  const char more[] = "OK";
  for (int i = 0; i < 2; i++) m_.write8(0x30000 + i, more[i]);
  r = {};
  r.ah = 0x40;
  r.bx = 1;
  r.cx = 2;
  r.ds = 0x3000;
  r = dos(r);
  EXPECT_EQ(r.carry, 0);
  EXPECT_EQ(r.ax, 2);

  std::string line;
  for (int c = 0; c < 14; c++) line += (char)screen_char(c);
  EXPECT_EQ(line, std::string("Hi      Xyz") + "OK ");
}

TEST_F(DosConsole, DirectInputTakesKeysAndSplitsExtendedOnes) {
  EXPECT_EQ(direct_input().zero, 1);  // nothing waiting

  m_.bios.strike(m_, 0x1E61, false);  // 'a'
  m_.bios.strike(m_, 0x4B00, false);  // left arrow, keypad
  m_.bios.strike(m_, 0x48E0, false);  // up arrow, grey key
  struct Expect {
    uint8_t al;
    int consumed;
  } expected[] = {{'a', 1}, {0, 2}, {0x4B, 2}, {0, 3}, {0x48, 3}};
  for (const Expect& e : expected) {
    pc::Regs r = direct_input();
    EXPECT_EQ(r.zero, 0);
    EXPECT_EQ(r.al, e.al);
    EXPECT_EQ(consumed_, e.consumed);
  }
  EXPECT_EQ(direct_input().zero, 1);
  EXPECT_EQ(consumed_, 3);
}

TEST_F(DosConsole, CharacterInputWaitsForTheKey) {
  emu::Key k;
  k.code = 0x1C0D;
  k.timed = true;
  k.at = m_.now() + 300 * emu::kMillisecond;
  m_.keys.push(k);

  pc::Regs r = {};
  r.ah = 0x0B;
  EXPECT_EQ(dos(r).al, 0x00);
  r.ah = 0x07;
  r = dos(r);
  EXPECT_EQ(r.al, 0x0D);
  EXPECT_GE(m_.now(), k.at);
  EXPECT_EQ(consumed_, 1);
}

TEST_F(DosConsole, VectorsVersionAndUnknownFunctions) {
  pc::Regs r = {};
  r.ah = 0x25;
  r.al = 0x1C;
  r.ds = 0x1234;
  r.dx = 0x5678;
  dos(r);
  EXPECT_EQ(m_.vector(0x1C), 0x12345678u);
  r = {};
  r.ah = 0x35;
  r.al = 0x1C;
  r = dos(r);
  EXPECT_EQ(r.es, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);

  r = {};
  r.ah = 0x30;
  r = dos(r);
  EXPECT_EQ(r.al, 5);
  EXPECT_EQ(r.ah, 0);

  for (uint8_t fn : {0x39, 0x5B, 0xFF}) {
    r = {};
    r.ah = fn;
    r = dos(r);
    EXPECT_EQ(r.carry, 1) << (int)fn;
    EXPECT_EQ(r.ax, 1) << (int)fn;
  }
}

void exit_with_7() {
  pc::Regs r = {};
  r.ax = 0x4C07;
  pc::intcall(0x21, r);
  ADD_FAILURE() << "function 4Ch returned";
}

TEST_F(DosConsole, EndOfProgramGivesItsCode) {
  emu::RunResult result = emu::run_program(m_, exit_with_7, "");
  EXPECT_EQ(result.stop, emu::Stop::kExit);
  EXPECT_EQ(result.exit_code, 7);
}

}  // namespace
