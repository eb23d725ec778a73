// The console layer's typed line: echo, Backspace, Esc, Enter and the
// length limit.
#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

// Runs a small program on the emulated machine that shows a prompt, reads one line and writes
// "done", with its keys queued beforehand. Program entries are plain functions without arguments,
// so the text read comes back through the global `line`, while the mirrored rows show what the
// echo left on the screen.
class ReadLnTest : public MachineFixture {};

std::string line;

void ReadOneLine() {
  rt::SystemInit();
  crt::CrtInit();
  crt::Write(">");
  rt::String s;
  crt::ReadLn(s);
  line.assign(s.Chars, s.Length);
  // Lands on the row below the typed text, so the mirrored rows also show that Enter moved the
  // cursor on.
  crt::WriteLn("done");
  rt::Halt(0);
}

TEST_F(ReadLnTest, TypedLineWithEditingKeys) {
  const uint16_t kBs = 0x0E08, kEsc = 0x011B, kEnter = 0x1C0D;
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;  // Enter follows
    std::string line;
    std::vector<std::string> rows;  // with the "done" row
  };
  auto text = [](const std::string& s) {
    std::vector<uint16_t> k;
    // The cast stops characters above 127 from sign-extending into the high byte, which stays 0
    // here.
    for (char c : s) k.push_back((uint8_t)c);
    return k;
  };
  auto cat = [](std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Four more than the limit. With the prompt in column one of 80, the 126 kept split into 79 and
  // 47.
  std::string long_text(130, 'x');
  // Prompt and 79 letters fill a row exactly, so "ab" starts the next one; three Backspaces take
  // b, a and one w, leaving 78.
  std::string wrapped(79, 'w');
  std::vector<Case> cases = {
      {"plain", text("PIC"), "PIC", {">PIC", "done"}},
      {"empty", {}, "", {">", "done"}},
      {"Backspace deletes", cat(text("AB"), {kBs, 'C'}), "AC", {">AC", "done"}},
      {"Backspace on an empty line", cat({kBs, kBs}, text("Z")), "Z",
       {">Z", "done"}},
      {"Esc clears the line", cat(cat(text("ABC"), {kEsc}), text("D")), "D",
       {">D", "done"}},
      {"extended keys and control characters are dropped",
       cat(cat(text("A"), {0x4B00, 0x4800, 0x2C1A, 0x0F09}), text("B")), "AB",
       {">AB", "done"}},
      {"at most 126 characters", text(long_text), std::string(126, 'x'),
       {">" + std::string(79, 'x'), std::string(47, 'x'), "done"}},
      // The 80th character wraps; Backspace takes it back across the edge
      // (the row is shown again as edited), and Enter leaves from there.
      {"Backspace across the row edge",
       cat(text(wrapped + "ab"), {kBs, kBs, kBs}), std::string(78, 'w'),
       {">" + wrapped, ">" + std::string(78, 'w'), "done"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp powers on once per test, not per case. `rows` belongs to the fixture and not to the
    // machine, so it is emptied separately.
    m.power_on();
    rows.clear();
    for (uint16_t code : c.keys) {
      emu::Key k;
      k.code = code;
      m.keys.push(k);
    }
    emu::Key enter;
    enter.code = kEnter;
    m.keys.push(enter);
    emu::RunResult r = Run(ReadOneLine);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(rows, c.rows);
  }
}

// The break comes after one typed letter, in mid-line. Exit code 255 instead of 0 shows that
// ReadOneLine never got to its own Halt.
TEST_F(ReadLnTest, CtrlCEndsTheProgramWith255) {
  emu::Key k;
  k.code = 'A';
  m.keys.push(k);
  k.code = 0x2E03;  // Ctrl-C
  m.keys.push(k);
  emu::RunResult r = Run(ReadOneLine);
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_TRUE(KeyBufferEmpty());
}

}  // namespace
