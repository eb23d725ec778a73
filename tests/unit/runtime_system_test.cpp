// The run time: program end through the exit chain, the run-time error stop
// with its report, checked division and the vectors it takes over.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "runtime/checks.h"
#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

// Runs small programs on the emulated machine and judges them by exit code, mirrored rows and
// globals that they fill before they end. Most error programs finish with Halt(0), which is
// reached only if the expected stop did not happen. Exit procedures are linked through
// rt::state.ExitProc: each installer saves the pointer it finds, and the procedure puts it back
// when it runs. The plain range and division results are checked without a machine.
class RtSystemTest : public MachineFixture {};

// --- The exit-procedure chain ---

std::vector<int> exit_order;
// Indexed by the template argument N, which must therefore stay within 0 to 2.
rt::ExitProcedure saved[3];

// Putting the saved pointer back hands the run time its next procedure: after ExitN<2> that is
// ExitN<1>, then ExitN<0>, then whatever stood there before the first install.
template <int N>
void ExitN() {
  exit_order.push_back(N);
  rt::state.ExitProc = saved[N];
}

template <int N>
void InstallExit() {
  saved[N] = rt::state.ExitProc;
  rt::state.ExitProc = ExitN<N>;
}

// Sampled inside the program, because the vectors are back to their old values by the time Run
// returns.
pc::FarAddr vectors_during_run[3];

void ThreeExitProcedures() {
  rt::SystemInit();
  crt::CrtInit();
  InstallExit<0>();
  InstallExit<1>();
  InstallExit<2>();
  const uint8_t taken[3] = {0x1B, 0x23, 0x24};
  for (int i = 0; i < 3; i++)
    vectors_during_run[i] = emu::current->vector(taken[i]);
  rt::Halt(7);
}

TEST_F(RtSystemTest, HaltRunsTheExitChainLastInstalledFirstAndPutsVectorsBack) {
  exit_order.clear();
  const uint8_t taken[3] = {0x1B, 0x23, 0x24};
  pc::FarAddr before[3];
  // Must be read before Run, as these are the values the program's end has to restore.
  for (int i = 0; i < 3; i++) before[i] = m.vector(taken[i]);

  emu::RunResult r = Run(ThreeExitProcedures);

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(exit_order, (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(rt::state.ExitProc, nullptr);
  for (int i = 0; i < 3; i++) {
    // The unary plus promotes the byte to int, so a failure prints a number and not a character.
    EXPECT_NE(vectors_during_run[i], before[i]) << "vector " << +taken[i];
    EXPECT_EQ(m.vector(taken[i]), before[i]) << "vector " << +taken[i];
  }
  for (const std::string& row : rows)
    EXPECT_EQ(row.find("Runtime error"), std::string::npos) << row;
}

// --- The run-time error stop ---

volatile int32_t out_of_range = 256;
volatile int32_t sink;

void ReportExit() {
  crt::WriteLn("Exit procedure ran.");
  // Ends the chain here; unlike ExitN, this procedure has no saved predecessor to go back to.
  rt::state.ExitProc = nullptr;
}

// The step whose range test fails; the report must name an address in it.
__attribute__((noinline)) void FailingStep() {
  sink = rt::RangeCheck(out_of_range, 0, 255);
  // Leaves code of this function after the check, so an address just behind the call still lies
  // inside it.
  sink = 0;
}

void RangeCheckFailure() {
  rt::SystemInit();
  crt::CrtInit();
  rt::state.ExitProc = ReportExit;
  FailingStep();
  rt::Halt(0);
}

// seg:off of the report as a distance from the image start, modulo the
// 1 MB that segment:offset reaches.
uint32_t ReportedOffset(const std::string& row, unsigned* code) {
  // %7s needs at least one character, so a row without the final full stop gives fewer than four
  // fields. The failure value ~0u lies outside the 20-bit range and cannot be mistaken for an
  // address.
  unsigned seg = 0, off = 0;
  char tail[8] = {};
  if (sscanf(row.c_str(), "Runtime error %3u at %4X:%4X%7s", code, &seg, &off,
             tail) != 4 ||
      std::string(tail) != ".")
    return ~0u;
  // 1234:0010 gives 12350h; FFFF:0010 passes 1 MB and wraps to 0.
  return ((seg << 4) + off) & 0xFFFFF;
}

TEST_F(RtSystemTest, RangeCheckFailureReportsTheFailingStepAfterExitProcedures) {
  emu::RunResult r = Run(RangeCheckFailure);

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 201);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Exit procedure ran.");
  unsigned code = 0;
  uint32_t at = ReportedOffset(rows[1], &code);
  EXPECT_EQ(code, 201u);
  // Exactly the text of the report: three digits, four upper-case hex each.
  std::string expected = rows[1];
  char buf[64];
  // Rebuilds the one accepted split: the segment holds only the top four of the 20 bits. An
  // address of 2ABCDh must read 2000:ABCD.
  snprintf(buf, sizeof buf, "Runtime error 201 at %04X:%04X.",
           (unsigned)((at >> 4) & 0xF000), (unsigned)(at & 0xFFFF));
  EXPECT_EQ(rows[1], buf);
  uint32_t step = pc::code_offset((const void*)&FailingStep) & 0xFFFFF;
  // The masked difference stays right across the 1 MB wrap, and an address just before the
  // function becomes a huge distance and fails.
  EXPECT_LT((at - step) & 0xFFFFF, 0x100u)
      << rows[1] << " is not in the failing step";
}

// Each zero divisor, and the quotient that does not fit, stops with 200.
int division_case;
// Volatile, so the compiler cannot see the zero divisors and work out the divisions beforehand.
volatile uint32_t zero_u = 0;
volatile int32_t zero_s = 0;

void FailingDivision() {
  rt::SystemInit();
  switch (division_case) {
    case 0: sink = (int32_t)rt::DivU32(10, zero_u); break;
    case 1: sink = (int32_t)rt::ModU32(10, zero_u); break;
    case 2: sink = rt::DivS32(-10, zero_s); break;
    case 3: sink = rt::ModS32(-10, zero_s); break;
    // The quotient would be 2147483648, one more than an int32_t holds.
    case 4: sink = rt::DivS32(-2147483647 - 1, -1); break;
  }
  rt::Halt(0);
}

TEST_F(RtSystemTest, CheckedDivisionStopsWithError200) {
  // The loop counter is the global itself, since the entry takes no arguments and reads its case
  // from there.
  for (division_case = 0; division_case < 5; division_case++) {
    rows.clear();
    emu::RunResult r = Run(FailingDivision);
    EXPECT_EQ(r.exit_code, 200) << "case " << division_case;
    ASSERT_EQ(rows.size(), 1u) << "case " << division_case;
    unsigned code = 0;
    EXPECT_NE(ReportedOffset(rows[0], &code), ~0u) << rows[0];
    EXPECT_EQ(code, 200u);
  }
}

TEST(RuntimeChecks, ValuesWithinRangeAndDivisionResults) {
  EXPECT_EQ(rt::RangeCheck(0, 0, 255), 0);
  EXPECT_EQ(rt::RangeCheck(255, 0, 255), 255);
  EXPECT_EQ(rt::RangeCheck(-5, -5, 5), -5);
  EXPECT_EQ(rt::RangeCheckU(4000000000u, 0, 4294967295u), 4000000000u);

  struct Case {
    int32_t a, b, quotient, remainder;
  };
  // Quotients round toward zero and remainders take the dividend's sign: -7 by 2 gives -3 and -1.
  const Case signed_cases[] = {
      {7, 2, 3, 1},       {-7, 2, -3, -1}, {7, -2, -3, 1},
      {-7, -2, 3, -1},    {0, 5, 0, 0},    {2147483647, -1, -2147483647, 0},
      {-2147483647 - 1, 2, -1073741824, 0},
      {-2147483647 - 1, 2147483647, -1, -1},
  };
  for (const Case& c : signed_cases) {
    EXPECT_EQ(rt::DivS32(c.a, c.b), c.quotient) << c.a << " div " << c.b;
    EXPECT_EQ(rt::ModS32(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
  }
  // The remainder is defined even though DivS32 stops with 200 for the same pair.
  EXPECT_EQ(rt::ModS32(-2147483647 - 1, -1), 0);
  EXPECT_EQ(rt::DivU32(4294967295u, 16), 268435455u);
  EXPECT_EQ(rt::ModU32(4294967295u, 16), 15u);
  EXPECT_EQ(rt::DivU32(3, 4000000000u), 0u);
}

// --- The handlers of int 23h and int 24h ---

pc::Regs critical_out;
uint8_t critical_recorded;

void CriticalError() {
  rt::SystemInit();
  pc::Regs r = {};
  r.di = 0x0002;  // drive not ready
  pc::intcall(0x24, r);
  critical_out = r;
  critical_recorded = rt::state.CriticalError;
  rt::Halt(0);
}

TEST_F(RtSystemTest, CriticalErrorFailsTheCallAndRemembersItsCode) {
  emu::RunResult r = Run(CriticalError);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(critical_out.al, 3);  // fail, no prompt
  // 150 plus the 2 passed in DI.
  EXPECT_EQ(critical_recorded, 152);
}

bool wrote_after_break;

// The interrupt itself returns; the program ends inside the crt::Write that follows, so the flag
// after it stays false. The key typed ahead must be gone as well.
void CtrlCThroughDos() {
  rt::SystemInit();
  crt::CrtInit();
  MachineFixture::TypeAhead(0x1E61);
  pc::Regs r = {};
  pc::intcall(0x23, r);  // what DOS does when it meets ^C
  crt::Write("after the break");
  wrote_after_break = true;
  rt::Halt(0);
}

TEST_F(RtSystemTest, CtrlCFromDosEndsTheProgramAtTheNextConsoleCall) {
  wrote_after_break = false;
  emu::RunResult r = Run(CtrlCThroughDos);
  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_FALSE(wrote_after_break);
  // Neither the text nor a run-time error report may appear.
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(KeyBufferEmpty());
}

}  // namespace
