// The console text layer: start-up mode, text and numbers at the cursor,
// keys, and the Ctrl-Break rule.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

class CrtTest : public MachineFixture {};

void InitOnly() {
  MachineFixture::HookVideo();
  rt::SystemInit();
  crt::CrtInit();
  rt::Halt(0);
}

TEST_F(CrtTest, CrtInitSetsTextModeOnlyFromAGraphicsMode) {
  struct Case {
    uint8_t start_mode;
    std::vector<uint8_t> mode_sets;
  };
  const Case cases[] = {{0x03, {}}, {0x12, {0x03}}, {0x13, {0x03}}};
  for (const Case& c : cases) {
    m.power_on();
    m.bios.set_mode(m, c.start_mode);
    mode_sets.clear();
    emu::RunResult r = Run(InitOnly);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(mode_sets, c.mode_sets) << "from mode " << +c.start_mode;
  }
}

void WriteReport() {
  rt::SystemInit();
  crt::CrtInit();
  crt::Write("XSize, YSize :");
  crt::WriteNum(640, 6);
  crt::WriteNum(480, 6);
  crt::WriteLn();
  crt::Write("[");
  crt::WriteNum(65535, 6);
  crt::WriteNum(0, 3);
  crt::WriteNum(123456, 3);
  crt::WriteNum(7, 0);
  crt::WriteNum(4294967295u, 11);
  crt::WriteLn("]");
  crt::WriteChar('a');
  crt::Write("b\rc");  // CR goes back to the left edge
  crt::WriteLn();
  crt::WriteLn();
  crt::WriteLn("last");
  rt::Halt(0);
}

TEST_F(CrtTest, TextAndNumbersGoToTheScreenAtTheCursor) {
  emu::RunResult r = Run(WriteReport);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "XSize, YSize :   640   480",
                      "[ 65535  01234567 4294967295]",
                      "cb",
                      "",
                      "last",
                  }));
}

std::vector<int> keys_read;

void ReadKeys() {
  rt::SystemInit();
  crt::CrtInit();
  MachineFixture::TypeAhead(0x1E61);  // a
  MachineFixture::TypeAhead(0x4800);  // Up
  MachineFixture::TypeAhead(0x48E0);  // grey Up
  MachineFixture::TypeAhead(0x3B00);  // F1
  while (crt::KeyPressed()) keys_read.push_back(crt::ReadKey());
  rt::Halt(0);
}

TEST_F(CrtTest, ExtendedKeysReadAsZeroThenTheirScanCode) {
  keys_read.clear();
  emu::RunResult r = Run(ReadKeys);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(keys_read, (std::vector<int>{'a', 0, 0x48, 0, 0x48, 0, 0x3B}));
  EXPECT_EQ(crt::state.ScanCode, 0);
  EXPECT_TRUE(KeyBufferEmpty());
}

// After ^C has been read, the next console call ends the program.
int ctrl_c_read;
bool wrote_after_ctrl_c;

void ReadCtrlC() {
  rt::SystemInit();
  crt::CrtInit();
  MachineFixture::TypeAhead(0x2E03);  // ^C
  MachineFixture::TypeAhead(0x1071);  // q
  MachineFixture::TypeAhead(0x4B00);  // Left
  ctrl_c_read = crt::ReadKey();
  crt::Write("after");
  wrote_after_ctrl_c = true;
  rt::Halt(0);
}

TEST_F(CrtTest, CtrlCReadAsAKeyEndsWith255AndEmptiesTheBuffer) {
  wrote_after_ctrl_c = false;
  emu::RunResult r = Run(ReadCtrlC);
  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(ctrl_c_read, 3);
  EXPECT_FALSE(wrote_after_ctrl_c);
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(KeyBufferEmpty());
}

bool saw_key, read_after_break;
int exit_procedures_run;

void CountExit() {
  exit_procedures_run++;
  rt::state.ExitProc = nullptr;
}

void WaitThroughCtrlBreak() {
  rt::SystemInit();
  crt::CrtInit();
  rt::state.ExitProc = CountExit;
  while (!crt::KeyPressed()) {
  }
  saw_key = true;
  crt::ReadKey();
  read_after_break = true;
  rt::Halt(0);
}

TEST_F(CrtTest, CtrlBreakEndsWith255AtTheNextCallAfterExitProcedures) {
  saw_key = read_after_break = false;
  exit_procedures_run = 0;
  emu::Key k;
  k.ctrl_break = true;
  m.keys.push(k);
  pc::FarAddr break_vector = m.vector(0x1B);

  emu::RunResult r = Run(WaitThroughCtrlBreak);

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(saw_key);  // the null key the break leaves
  EXPECT_FALSE(read_after_break);
  EXPECT_EQ(exit_procedures_run, 1);
  EXPECT_TRUE(KeyBufferEmpty());
  EXPECT_EQ(m.vector(0x1B), break_vector);
}

}  // namespace
