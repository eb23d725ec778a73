// --frames: the files that the encoding threads and the writing thread make
// together are those that one write_png after another would give, and a
// failed write ends the frames with its reason.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/written_files.h"
#include "vgapc/picture/blend.h"
#include "vgapc/picture/frame_files.h"
#include "vgapc/picture/png_writer.h"

namespace {

void remove_all(const std::string& dir) {
  for (const std::string& n : names_in(dir)) unlink((dir + "/" + n).c_str());
  rmdir(dir.c_str());
}

// A 320 x 400 frame of its own: each differs from the others, and a photo's
// worth of values makes the encoding slower than showing frames.
emu::Frame frame(uint32_t seed) {
  emu::Frame f;
  f.graphics = true;
  f.width = 320;
  f.height = 400;
  f.rgb.resize((size_t)f.width * f.height * 3);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& v : f.rgb) {
    x = x * 1103515245u + 12345u;
    v = (uint8_t)(x >> 26);
  }
  return f;
}

std::string frame_name(int n) {
  char name[32];
  snprintf(name, sizeof name, "frame_%05d.png", n);
  return name;
}

TEST(FrameFiles, EveryFrameInItsOwnFileAsOneWriteAfterAnotherGivesIt) {
  char dir_template[] = "/tmp/vgapc_frames_XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::vector<std::string> inputs;
  std::vector<emu::Frame> frames;
  std::vector<std::string> expected;
  for (int n = 0; n < 24; n++) {
    frames.push_back(frame(n));
    std::string error;
    std::vector<uint8_t> rgb = vgapc::frame_rgb8(frames[n]);
    ASSERT_TRUE(vgapc::write_png(dir + "/one.png", 320, 400, rgb.data(),
                                 &error));
    expected.push_back(contents(dir + "/one.png"));
    unlink((dir + "/one.png").c_str());
  }
  {
    // Shown at once, so that frames wait for the encoding threads.
    vgapc::FrameFiles files(dir, &inputs);
    emu::Frame text;  // text frames have no pixels and no file
    for (int n = 0; n < 24; n++) {
      files.frame_shown(frames[n]);
      if (n % 7 == 3) files.frame_shown(text);
    }
    files.finish();
    files.frame_shown(frame(99));  // after the end: not taken
    EXPECT_FALSE(files.failed()) << files.error();
  }
  std::vector<std::string> names;
  for (int n = 0; n < 24; n++) names.push_back(frame_name(n));
  ASSERT_EQ(names_in(dir), names);
  for (int n = 0; n < 24; n++)
    EXPECT_TRUE(contents(dir + "/" + names[n]) == expected[n]) << names[n];
  remove_all(dir);
}

TEST(FrameFiles, AFailedWriteEndsTheFramesWithItsReason) {
  char dir_template[] = "/tmp/vgapc_frames_XXXXXX";
  std::string dir = mkdtemp(dir_template);
  // The sixth frame's name is a file the program reads.
  std::string input = dir + "/" + frame_name(5);
  { std::ofstream(input) << "read by the program"; }
  std::vector<std::string> inputs{input};
  vgapc::FrameFiles files(dir, &inputs);
  for (int n = 0; n < 30; n++) files.frame_shown(frame(n));
  files.finish();
  EXPECT_TRUE(files.failed());
  EXPECT_NE(files.error().find(input + " is the input"), std::string::npos)
      << files.error();
  EXPECT_EQ(contents(input), "read by the program");
  std::vector<std::string> names;
  for (int n = 0; n <= 5; n++) names.push_back(frame_name(n));
  EXPECT_EQ(names_in(dir), names);
  remove_all(dir);
}

}  // namespace
