// The front end's own parts: key lists, command line, program names and the
// choice of the perceived picture.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "vgapc/command_line/key_script.h"
#include "vgapc/command_line/options.h"
#include "vgapc/live/pacer.h"
#include "vgapc/paths/shell_word.h"
#include "vgapc/picture/perceived.h"
#include "vgapc/programs/programs.h"

namespace {

using emu::kMillisecond;
using emu::kSecond;

TEST(VgapcKeys, NamesGiveTheirBiosCodes) {
  struct Case {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"Enter", 0x1C0D}, {"Esc", 0x011B},   {"Space", 0x3920},
      {"Backspace", 0x0E08}, {"Tab", 0x0F09}, {"F1", 0x3B00},
      {"F2", 0x3C00},    {"F9", 0x4300},    {"F10", 0x4400},
      {"F11", 0x8500},   {"F12", 0x8600},   {"Up", 0x48E0},
      {"Down", 0x50E0},  {"Left", 0x4BE0},  {"Right", 0x4DE0},
      {"Home", 0x47E0},  {"End", 0x4FE0},   {"PgUp", 0x49E0},
      {"PgDn", 0x51E0},  {"Ins", 0x52E0},   {"Del", 0x53E0},
      {"Ctrl-C", 0x2E03}, {"enter", 0x1C0D}, {"ESC", 0x011B},
      {"pgdn", 0x51E0},  {"ctrl-c", 0x2E03},
  };
  for (const Case& c : cases) {
    emu::Key k;
    ASSERT_TRUE(vgapc::named_key(c.name, &k)) << c.name;
    EXPECT_EQ(k.code, c.code) << c.name;
    EXPECT_FALSE(k.ctrl_break) << c.name;
  }
  emu::Key k;
  ASSERT_TRUE(vgapc::named_key("Ctrl-Break", &k));
  EXPECT_TRUE(k.ctrl_break);
  EXPECT_FALSE(vgapc::named_key("F13", &k));
  EXPECT_FALSE(vgapc::named_key("x", &k));
}

// Every printable character against the rows of a US keyboard.
TEST(VgapcKeys, PrintableAsciiHasUsScanCodes) {
  struct Row {
    const char* plain;
    const char* shifted;
    uint8_t first_scan;
  } rows[] = {
      {"1234567890-=", "!@#$%^&*()_+", 0x02},
      {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
      {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
      {" ", " ", 0x39},
  };
  int seen = 0;
  for (const Row& r : rows) {
    for (int i = 0; r.plain[i]; i++) {
      for (char c : {r.plain[i], r.shifted[i]}) {
        emu::Key k;
        ASSERT_TRUE(vgapc::typed_key(c, &k)) << c;
        EXPECT_EQ(k.code, (r.first_scan + i) << 8 | (uint8_t)c) << c;
      }
      seen += r.plain[i] == r.shifted[i] ? 1 : 2;
    }
  }
  EXPECT_EQ(seen, 95);  // the rows hold all of 20h..7Eh
  emu::Key k;
  EXPECT_FALSE(vgapc::typed_key('\t', &k));
  EXPECT_FALSE(vgapc::typed_key('\x7f', &k));
  EXPECT_FALSE(vgapc::typed_key('\xe9', &k));
}

struct Want {
  uint16_t code;
  bool timed;
  emu::Time at;
  bool ctrl_break;
};

TEST(VgapcKeys, ScriptsParse) {
  struct Case {
    const char* list;
    std::vector<Want> keys;
  } cases[] = {
      {"", {}},
      {"Enter", {{0x1C0D, false, 0, false}}},
      {"ab,Esc", {{0x1E61, false, 0, false}, {0x3062, false, 0, false}, {0x011B, false, 0, false}}},
      {"a\\,b", {{0x1E61, false, 0, false}, {0x332C, false, 0, false}, {0x3062, false, 0, false}}},
      {"\\\\", {{0x2B5C, false, 0, false}}},
      {"\\@5", {{0x0340, false, 0, false}, {0x0635, false, 0, false}}},
      {"x@", {{0x2D78, false, 0, false}, {0x0340, false, 0, false}}},
      {"@1.5:Esc", {{0x011B, true, 1500 * kMillisecond, false}}},
      {"@0:hi,@0.04:Ctrl-Break",
       {{0x2368, true, 0, false}, {0x1769, true, 20 * kMillisecond, false},
        {0, true, 40 * kMillisecond, true}}},
      {"@2:\\,", {{0x332C, true, 2 * kSecond, false}}},
      {"Enter,@3:F1,Up", {{0x1C0D, false, 0, false}, {0x3B00, true, 3 * kSecond, false}, {0x48E0, false, 0, false}}},
      {"Return,@1:Escape", {{0x1C0D, false, 0, false}, {0x011B, true, kSecond, false}}},
  };
  for (const Case& c : cases) {
    std::vector<emu::Key> keys;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(vgapc::parse_key_script(c.list, vgapc::kClockEnd, &keys,
                                        &notes, &error))
        << c.list << ": " << error;
    ASSERT_EQ(keys.size(), c.keys.size()) << c.list;
    for (size_t i = 0; i < keys.size(); i++) {
      EXPECT_EQ(keys[i].code, c.keys[i].code) << c.list << " key " << i;
      EXPECT_EQ(keys[i].timed, c.keys[i].timed) << c.list << " key " << i;
      EXPECT_EQ(keys[i].at, c.keys[i].at) << c.list << " key " << i;
      EXPECT_EQ(keys[i].ctrl_break, c.keys[i].ctrl_break) << c.list;
    }
  }
}

TEST(VgapcKeys, BadScriptsAreRefusedWithAReason) {
  const char* lists[] = {
      "Enter,,Esc",    // empty item
      "Enter,",        // empty last item
      "a\\qb",         // not an escape
      "abc\\",         // ends in a backslash
      "@x:Esc",        // no time
      "@1Esc",         // no colon
      "@1:",           // nothing to strike
      "@-1:Esc",       // negative time
      "@2:a,@1:b",     // time goes back
      "@1:abc,@1.03:d",  // before the typed text ahead of it is done
      "caf\xc3\xa9",   // not ASCII
      "a\tb",          // a control character
      // Past the time limit of 10 s, or the clock's end; the typing gap
      // after a time near 2^64 ps must not wrap round to pass the order.
      "@10:Esc",
      "@9.99:abc",
      "@18446744.073:ab,@1:x",
      "@9223372.1:x",
  };
  for (const char* list : lists) {
    std::vector<emu::Key> keys;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_FALSE(vgapc::parse_key_script(list, 10 * kSecond, &keys, &notes,
                                         &error))
        << list;
    EXPECT_FALSE(error.empty()) << list;
  }
  // Without a limit of its own the clock's end still holds, and the error
  // names the key.
  std::vector<emu::Key> keys;
  std::vector<std::string> notes;
  std::string error;
  EXPECT_FALSE(vgapc::parse_key_script("@18446744.073:ab,@1:x",
                                       vgapc::kClockEnd, &keys, &notes,
                                       &error));
  EXPECT_NE(error.find("@18446744.073:ab"), std::string::npos) << error;
}

// Names that are no key but look like one are typed as text, with a note
// that names the key meant; words that merely resemble one go unremarked.
TEST(VgapcKeys, NearNamesAreTypedWithANote) {
  struct Case {
    const char* item;
    const char* near;  // "" for no note
  } cases[] = {
      {"F13", "F12"},       {"f0", "F1"},         {"Retrun", "Return"},
      {"Ecs", "Esc"},       {"ENTRE", "Enter"},   {"Escpae", "Escape"},
      {"Backspase", "Backspace"}, {"PgDwn", "PgDn"},  {"Hoem", "Home"},
      {"Get", ""},          {"F", ""},            {"Us", ""},
      {"PIC.TGA", ""},      {"F1.TGA", ""},       {"hello", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vgapc::near_key_name(c.item), c.near) << c.item;
    std::vector<emu::Key> keys;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(vgapc::parse_key_script(c.item, vgapc::kClockEnd, &keys,
                                        &notes, &error))
        << c.item;
    EXPECT_EQ(keys.size(), strlen(c.item)) << c.item;  // typed as text
    EXPECT_EQ(notes.size(), *c.near ? 1u : 0u) << c.item;
  }
}

TEST(VgapcCommandLine, SecondsAreExact) {
  struct Case {
    const char* text;
    bool ok;
    emu::Time t;
  } cases[] = {
      {"0", true, 0},
      {"3600", true, 3600 * kSecond},
      {"0.25", true, 250 * kMillisecond},
      {"1.000000000001", true, kSecond + 1},
      {"1.0000000000019", true, kSecond + 1},  // below a picosecond
      {"18446744", true, 18446744 * kSecond},
      {"18446745", false, 0},                  // past the clock's range
      {"", false, 0},
      {".", false, 0},
      {"-1", false, 0},
      {"1e3", false, 0},
      {"1 ", false, 0},
  };
  for (const Case& c : cases) {
    emu::Time t = 0;
    EXPECT_EQ(vgapc::parse_seconds(c.text, &t), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t, c.t) << c.text;
    }
  }
}

// Any positive count of seconds up to a billion; beyond the clock's reach
// the run stops at the clock's end.
TEST(VgapcCommandLine, TimeLimitsArePositiveUpToABillionSeconds) {
  struct Case {
    const char* text;
    bool ok;
    emu::Time t;
  } cases[] = {
      {"3600", true, 3600 * kSecond},
      {"0.5", true, 500 * kMillisecond},
      {"1e3", true, 1000 * kSecond},
      {"2.5E-3", true, 2500 * emu::kMicrosecond},
      {"1e9", true, vgapc::kClockEnd},
      {"9300000", true, vgapc::kClockEnd},
      {"1e-20", true, 1},
      {"1e300", false, 0},
      {"1000000001", false, 0},
      {"0", false, 0},
      {"0e5", false, 0},
      {"-1", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
      {"1e", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    emu::Time t = 0;
    double s = 0;
    EXPECT_EQ(vgapc::parse_time_limit(c.text, &t, &s), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(t, c.t) << c.text;
    }
  }
}

TEST(VgapcCommandLine, TailIsWhatDosHandsOver) {
  std::string tail, error;
  ASSERT_TRUE(vgapc::build_command_tail({}, &tail, &error));
  EXPECT_EQ(tail, "");
  ASSERT_TRUE(vgapc::build_command_tail({"PIC.TGA", "x"}, &tail, &error));
  EXPECT_EQ(tail, " PIC.TGA x");
  ASSERT_TRUE(vgapc::build_command_tail({std::string(125, 'a')}, &tail, &error));
  EXPECT_EQ(tail.size(), 126u);
  EXPECT_FALSE(vgapc::build_command_tail({std::string(126, 'a')}, &tail, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(vgapc::build_command_tail({"a\rb"}, &tail, &error));
}

bool parse(std::vector<std::string> args, vgapc::Options* o,
           std::string* error) {
  std::vector<char*> argv;
  std::string name = "vgapc";
  argv.push_back(&name[0]);
  for (std::string& a : args) argv.push_back(&a[0]);
  return vgapc::parse_options((int)argv.size(), argv.data(), o, error);
}

TEST(VgapcCommandLine, OptionsStopAtTheProgram) {
  vgapc::Options o;
  std::string error;
  ASSERT_TRUE(parse({"--png", "a.png", "--blend=mean", "--keys", "", "--stats",
                     "--time-limit", "2.5", "--adapter", "ega", "--speed",
                     "max", "--report=s.png", "--report-json", "s.json",
                     "--png-scale", "4:3",
                     "COLCHART",
                     "--png", "x"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.png, "a.png");
  EXPECT_EQ(o.report, "s.png");
  EXPECT_EQ(o.report_json, "s.json");
  EXPECT_TRUE(o.blend == vgapc::BlendKind::kMean);
  EXPECT_TRUE(o.keys_given);
  EXPECT_TRUE(o.stats);
  EXPECT_EQ(o.time_limit, 2500 * kMillisecond);
  EXPECT_TRUE(o.adapter == emu::Adapter::kEga);
  EXPECT_EQ(o.speed, vgapc::kUnlimitedSpeed);
  EXPECT_EQ(o.program, "COLCHART");
  EXPECT_EQ(o.args, (std::vector<std::string>{"--png", "x"}));
  EXPECT_TRUE(o.time_limit_given);
  EXPECT_TRUE(o.png_scale == vgapc::PngScale::kFourThree);
  EXPECT_TRUE(o.shot_scale == vgapc::PngScale::kFourThree);

  vgapc::Options d;
  ASSERT_TRUE(parse({"--", "-odd"}, &d, &error));
  EXPECT_EQ(d.program, "-odd");
  EXPECT_FALSE(d.keys_given);
  EXPECT_TRUE(d.blend == vgapc::BlendKind::kLinear);
  EXPECT_EQ(d.time_limit, 3600 * kSecond);
  EXPECT_FALSE(d.time_limit_given);
  EXPECT_EQ(d.speed, 1);
  // The mode's own pixels for --png, 4:3 for F12 shots.
  EXPECT_TRUE(d.png_scale == vgapc::PngScale::kNone);
  EXPECT_TRUE(d.shot_scale == vgapc::PngScale::kFourThree);
  vgapc::Options v;
  ASSERT_TRUE(parse({"-V"}, &v, &error));
  EXPECT_TRUE(v.version);
}

TEST(VgapcCommandLine, SpeedIsAFactorOrMax) {
  const struct {
    const char* text;
    bool ok;
    double factor;
  } cases[] = {
      {"1", true, 1},      {"2.5", true, 2.5},  {"0.25", true, 0.25},
      {"max", true, 0},    {"0", false, 0},     {"-2", false, 0},
      {"", false, 0},      {"fast", false, 0},  {"1e3", false, 0},
      {"inf", false, 0},   {"nan", false, 0},   {"1.2.3", false, 0},
      {"2000000", false, 0}, {"MAX", false, 0},
  };
  for (const auto& c : cases) {
    double f = -1;
    EXPECT_EQ(vgapc::parse_speed(c.text, &f), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(f, c.factor) << c.text;
    }
  }
}

TEST(VgapcPacer, AFactorScalesTheWallTimeOfVirtualTime) {
  vgapc::Pacer p;
  p.start(5 * kSecond, kSecond / 70);
  auto at = [&](emu::Time t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               p.wall_time(t) - p.wall_time(5 * kSecond))
        .count();
  };
  EXPECT_EQ(at(7 * kSecond), 2000);
  p.set_speed(4, 5 * kSecond);
  EXPECT_EQ(at(7 * kSecond), 500);
  p.set_speed(0.5, 5 * kSecond);
  EXPECT_EQ(at(7 * kSecond), 4000);
  // Unlimited: nothing is waited for; a picture is due at once, and the
  // next only a refresh later, however many frames come between.
  p.set_speed(vgapc::kUnlimitedSpeed, 5 * kSecond);
  EXPECT_EQ(at(100 * kSecond), 0);
  EXPECT_TRUE(p.frame_due(6 * kSecond));
  EXPECT_FALSE(p.frame_due(7 * kSecond));
  EXPECT_EQ(p.dropped(), 0u);
}

// A frame a little behind is late for a front end that shows every frame,
// not for one given a slack as long as its refresh.
TEST(VgapcPacer, LatenessAndTheRateFollowThePaceAsked) {
  for (bool slack : {false, true}) {
    vgapc::Pacer p;
    p.set_sleep([](vgapc::Pacer::Clock::time_point) {});
    if (slack) p.set_late_after(std::chrono::seconds(10));
    p.start(0, kSecond / 70);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(p.frame_due(0), slack);
    EXPECT_EQ(p.dropped(), slack ? 0u : 1u);
  }
}

// The window's and the page's title lines name the pace alike.
TEST(VgapcPacer, TheTitleNamesThePace) {
  vgapc::Pacer p;
  p.start(0, kSecond / 70);
  EXPECT_EQ(vgapc::pace_words(p), "");
  p.set_speed(2.5, 0);
  EXPECT_EQ(vgapc::pace_words(p), " - 2.5x speed");
  p.set_speed(vgapc::kUnlimitedSpeed, 0);
  EXPECT_EQ(vgapc::pace_words(p), " - fast-forward");
}

TEST(VgapcCommandLine, BadOptionsAreRefused) {
  std::vector<std::vector<std::string>> lines = {
      {},
      {"--png"},
      {"--png", "", "colchart"},
      {"--blend", "gamma", "colchart"},
      {"--adapter", "herc", "colchart"},
      {"--time-limit", "0", "colchart"},
      {"--time-limit", "soon", "colchart"},
      {"--speed", "0", "colchart"},
      {"--speed", "colchart"},
      {"--stats=yes", "colchart"},
      {"--png-scale", "2x", "colchart"},
      {"--time-limit", "1e300", "colchart"},
      {"--bogus", "colchart"},
      {"--report", "", "hueblend"},
      {"--report-json", "s.json", "hueblend"},  // no sheet to go with
  };
  for (auto& line : lines) {
    vgapc::Options o;
    std::string error;
    EXPECT_FALSE(parse(line, &o, &error)) << testing::PrintToString(line);
    EXPECT_FALSE(error.empty());
  }
}

// Names in vgapc's notes: pasted back into a shell they name the same file,
// and no control character of theirs reaches the terminal.
TEST(VgapcNotes, NamesAreWrittenAsShellWords) {
  struct Case {
    std::string name, word;
  } cases[] = {
      {"pic.tga", "pic.tga"},
      {"../sub/My_Pic-2.tga", "../sub/My_Pic-2.tga"},
      {"my photo.tga", "'my photo.tga'"},
      {"it's.tga", "'it'\\''s.tga'"},
      {"a\\b.tga", "'a\\b.tga'"},
      {"caf\xc3\xa9.tga", "'caf\xc3\xa9.tga'"},
      {"A\x1b[2J\x07.TGA", "$'A\\x1B[2J\\x07.TGA'"},
      {"bad\xff\xc3.tga", "$'bad\\xFF\\xC3.tga'"},       // not UTF-8
      {"c1\xc2\x9b.tga", "$'c1\\xC2\\x9B.tga'"},         // a C1 control
      {"q'\n", "$'q\\x27\\x0A'"},
      {"", "''"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vgapc::shell_word(c.name), c.word) << c.name;
}

TEST(VgapcPrograms, NamesMatchAsOnDos) {
  struct Case {
    const char* name;
    const char* program;
  } cases[] = {
      {"colchart", "colchart"},     {"COLCHART", "colchart"},
      {"ColChart.com", "colchart"}, {"COLCHART.EXE", "colchart"},
      {"HUEBLEND.COM", "hueblend"}, {"hueblend", "hueblend"},
  };
  for (const Case& c : cases) {
    const vgapc::Program* p = vgapc::find_program(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_STREQ(p->name, c.program);
  }
  for (const char* name : {"colchart.bat", "colchar", ".com", "", "nosuch"})
    EXPECT_EQ(vgapc::find_program(name), nullptr) << name;
}

emu::Frame frame(bool graphics, uint8_t value, int w = 2, int h = 1) {
  emu::Frame f;
  f.graphics = graphics;
  if (graphics) {
    f.width = w;
    f.height = h;
    f.rgb.assign((size_t)w * h * 3, value);
  }
  return f;
}

// Which frames the picture is made of, with the plain mean so that the
// values tell: DAC 63 and 0 give 128, 63 and 63 give 255.
TEST(VgapcPerceived, PictureIsTakenAtTheLastKeyInGraphics) {
  {
    vgapc::PerceivedPicture p(vgapc::BlendKind::kMean);
    vgapc::Picture pic;
    EXPECT_FALSE(p.picture(&pic));  // nothing shown
    p.frame_shown(frame(true, 63));
    EXPECT_FALSE(p.picture(&pic));  // one frame is no pair
    p.frame_shown(frame(true, 0));
    ASSERT_TRUE(p.picture(&pic));   // at the end: the last two
    EXPECT_EQ(pic.width, 2);
    EXPECT_EQ(pic.rgb, std::vector<uint8_t>(6, 128));
  }
  {
    vgapc::PerceivedPicture p(vgapc::BlendKind::kMean);
    p.frame_shown(frame(true, 63));
    p.frame_shown(frame(true, 0));
    p.key_consumed(true);            // taken: 63 and 0
    p.frame_shown(frame(true, 63));
    p.frame_shown(frame(true, 63));
    p.key_consumed(false);           // not in a graphics mode
    p.frame_shown(frame(false, 0));
    p.frame_shown(frame(true, 63));
    p.key_consumed(true);            // a text frame among the last two
    vgapc::Picture pic;
    ASSERT_TRUE(p.picture(&pic));
    EXPECT_EQ(pic.rgb, std::vector<uint8_t>(6, 128));
    p.frame_shown(frame(true, 63));
    p.key_consumed(true);            // the last such moment wins
    ASSERT_TRUE(p.picture(&pic));
    EXPECT_EQ(pic.rgb, std::vector<uint8_t>(6, 255));
    p.frame_shown(frame(true, 0));   // after the key: not in the picture
    vgapc::Picture taken;
    ASSERT_TRUE(p.take_picture(&taken));  // moved out, the same
    EXPECT_EQ(taken.width, 2);
    EXPECT_EQ(taken.rgb, std::vector<uint8_t>(6, 255));
  }
  {
    // Frames of two modes are no pair.
    vgapc::PerceivedPicture p(vgapc::BlendKind::kMean);
    p.frame_shown(frame(true, 63, 4, 2));
    p.frame_shown(frame(true, 0));
    p.key_consumed(true);
    vgapc::Picture pic;
    EXPECT_FALSE(p.picture(&pic));
  }
}

}  // namespace
