// HUEBLEND's run from its entry: the paths that never touch the display,
// and the keys around the wait.
#include <stdio.h>
#include <unistd.h>

#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using FlowTest = HueTest;

TEST_F(FlowTest, PathsWithoutAPictureLeaveTheDisplayAlone) {
  struct Case {
    const char* tail;
    emu::Adapter adapter;
    const char* message;
  };
  static const Case cases[] = {
      {"", emu::Adapter::kVga, "Usage: HUEBLEND <unpacked Targafile.TGA>"},
      {" A.TGA B.TGA", emu::Adapter::kVga,
       "Usage: HUEBLEND <unpacked Targafile.TGA>"},
      {" A.TGA", emu::Adapter::kEga,
       "Sorry, but you need a VGA card to run this program."},
      {" A.TGA", emu::Adapter::kMda,
       "Sorry, but you need a VGA card to run this program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tail '" << c.tail << "'");
    m.power_on();
    m.bios.set_adapter(c.adapter);
    screen.clear();
    trace.clear();
    tracing = true;
    emu::RunResult r = Run(hueblend::start, c.tail);
    EXPECT_EQ(r.stop, emu::Stop::kExit);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    EXPECT_TRUE(trace.empty());  // no port cycle at all
    EXPECT_EQ(m.read8(0x449), 3);
    EXPECT_EQ(m.vector(0x08), emu::rom::kInt08);
  }
}

// A key typed while the picture loads waits in the buffer and ends the wait
// as soon as the fade-in is over; an extended key's second code and every
// further key are drained before the program ends.
TEST_F(FlowTest, TypedAheadKeysEndTheWaitAtOnceAndAreDrained) {
  std::string dir = testing::TempDir();
  std::string path = dir + "FLAT.TGA";
  {
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = 320 & 0xFF;
    b[13] = 320 >> 8;
    b[14] = 200;
    b[16] = 24;
    for (int i = 0; i < 320 * 200; i++) {
      b.push_back(50);  // blue, green, red: one colour, levels 12, 6, 3
      b.push_back(100);
      b.push_back(200);
    }
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  m.dos.set_current(dir);
  for (auto [code, seconds] : {std::pair<uint16_t, double>{0x3B00, 0.4},
                               {0x1E61, 0.5}, {0x1F73, 0.6}}) {
    emu::Key k;
    k.code = code;  // F1, then 'a' and 's'
    k.timed = true;
    k.at = (emu::Time)(seconds * emu::kSecond);
    m.keys.push(k);
  }
  tracing = true;
  emu::RunResult r = Run(hueblend::start, " FLAT.TGA");
  unlink(path.c_str());

  EXPECT_EQ(r.stop, emu::Stop::kExit);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_FALSE(m.bios.key_waiting(m));
  EXPECT_NE(screen.find("You have been looking at 1 different colors!"),
            std::string::npos)
      << screen;

  // DAC index writes: the palette, level 0, then 256 for each fade.
  std::vector<emu::Time> calls;
  emu::Time last_data_before_out = 0;
  for (const Cycle& c : trace) {
    if (!c.out) continue;
    if (c.port == 0x3C8) calls.push_back(c.at);
    if (c.port == 0x3C9 && calls.size() <= 258) last_data_before_out = c.at;
  }
  ASSERT_EQ(calls.size(), 2u + 256 + 256);
  double gap_ms = (calls[258] - last_data_before_out) / 1e9;
  EXPECT_LT(gap_ms, 1.0);  // no wait for a key of its own
}

}  // namespace
}  // namespace hbtest
