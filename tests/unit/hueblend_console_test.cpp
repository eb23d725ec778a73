// HUEBLEND's console and start-up: output at the cursor, the keyboard, the
// command line and the exit code.
#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using ConsoleTest = HueTest;

// Row `row` of the text screen, trailing blanks dropped.
std::string text_row(emu::Machine& m, int row) {
  std::string s;
  for (int col = 0; col < 80; col++)
    s += (char)m.read8(0xB8000 + 2 * (80 * row + col));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::pair<int, int> cursor(emu::Machine& m) {  // row, column
  return {m.read8(0x451), m.read8(0x450)};
}

TEST_F(ConsoleTest, CarriageReturnAndLineFeedMoveTheCursorSeparately) {
  Run([] {
    conio::print("ab\ncd\r\n%i|%s|%%|%i|", -42, "x", 4096);
    conio::print("%s.\r\n\n", "NAME");
  });
  EXPECT_EQ(text_row(m, 0), "ab");
  EXPECT_EQ(text_row(m, 1), "  cd");  // "\n" keeps the column
  EXPECT_EQ(text_row(m, 2), "-42|x|%|4096|NAME.");
  EXPECT_EQ(text_row(m, 3), "");
  EXPECT_EQ(cursor(m), std::make_pair(4, 0));
  EXPECT_EQ(m.read8(0xB8000 + 1), 0x07);  // the cell kept its attribute
  EXPECT_EQ(screen.substr(0, 28), "ab\n  cd\n-42|x|%|4096|NAME.\n\n");
}

TEST_F(ConsoleTest, WrapsAtTheRightEdgeAndScrollsAtTheBottom) {
  Run([] {
    for (int i = 0; i < 30; i++) conio::print("line %i\r\n", i);
    conio::print("%s", std::string(85, 'x').c_str());
  });
  // 31 lines on 25 rows: the first seven scrolled away.
  EXPECT_EQ(text_row(m, 0), "line 7");
  EXPECT_EQ(text_row(m, 22), "line 29");
  EXPECT_EQ(text_row(m, 23), std::string(80, 'x'));
  EXPECT_EQ(text_row(m, 24), "xxxxx");
  EXPECT_EQ(cursor(m), std::make_pair(24, 5));
  // The mirror saw every line once, in order.
  std::string want;
  for (int i = 0; i < 30; i++) want += "line " + std::to_string(i) + "\n";
  want += std::string(80, 'x') + "\n" + "xxxxx\n";
  EXPECT_EQ(screen, want);
}

TEST_F(ConsoleTest, KeysAreTestedWithoutRemovingAndReadWithoutEcho) {
  static std::vector<int> got;
  got.clear();
  Run([] {
    emu::Machine& m = machine();
    m.bios.strike(m, 0x3B00, false);  // F1: an extended key
    m.bios.strike(m, 0x1E61, false);  // 'a'
    got.push_back(conio::key_pressed());
    got.push_back(conio::key_pressed());
    got.push_back(conio::read_key());
    got.push_back(conio::key_pressed());  // the scan code waits
    got.push_back(conio::read_key());
    got.push_back(conio::read_key());
    got.push_back(conio::key_pressed());
  });
  std::vector<int> want = {1, 1, 0, 1, 0x3B, 'a', 0};
  EXPECT_EQ(got, want);
  EXPECT_EQ(text_row(m, 0), "");  // nothing echoed
}

std::vector<std::string> split_args;
int16_t record_args(int16_t argc, char** argv) {
  split_args.clear();
  for (int i = 0; i < argc; i++) split_args.push_back(argv[i]);
  EXPECT_EQ(argv[argc], nullptr);
  return 0x1234;
}

TEST_F(ConsoleTest, CommandTailSplitsAtBlanksAndTabs) {
  std::string many;
  for (int i = 0; i < 63; i++) many += " z";
  struct Case {
    std::string tail;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {" PIC.TGA", {"PIC.TGA"}},
      {"  a\tb   C:\\DIR\\X.TGA \t", {"a", "b", "C:\\DIR\\X.TGA"}},
      {" \t ", {}},
      {many, std::vector<std::string>(63, "z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tail '" + c.tail + "'");
    emu::RunResult r =
        Run([] { cstart::run(record_args, "HUEBLEND"); }, c.tail.c_str());
    std::vector<std::string> want = {"HUEBLEND"};
    want.insert(want.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(split_args, want);
    EXPECT_EQ(r.stop, emu::Stop::kExit);
    EXPECT_EQ(r.exit_code, 0x34);  // the low byte of main's result
  }
}

}  // namespace
}  // namespace hbtest
