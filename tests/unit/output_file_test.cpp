// The files vgapc writes: the name prepare refuses, links written through,
// and a write that is not committed leaving the earlier file and no
// temporary.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/written_files.h"
#include "vgapc/paths/output_file.h"

namespace {

TEST(OutputFile, OtherFormatsNamesAndTheTgaNameInstead) {
  struct Case {
    const char* path;
    const char* tga;  // nullptr: not another format's name
  } cases[] = {
      {"photo.png", "photo.tga"},   {"PHOTO.JPG", "PHOTO.TGA"},
      {"a.b.Jpeg", "a.b.tga"},      {"dir.png/pic", nullptr},
      {"x.tga", nullptr},           {"noext", nullptr},
      {"/p/q.TIFF", "/p/q.TGA"},    {".webp", ".tga"},
      {"pic.gif.tga", nullptr},     {"pic.bmpx", nullptr},
  };
  for (const Case& c : cases) {
    std::string ext, tga;
    EXPECT_EQ(vgapc::other_picture_extension(c.path, &ext, &tga),
              c.tga != nullptr)
        << c.path;
    if (c.tga) {
      EXPECT_EQ(tga, c.tga) << c.path;
    }
  }
}

TEST(OutputFile, OnlyACommittedWriteReplacesAndNoTemporaryStays) {
  char dir_template[] = "/tmp/vgapc_output_XXXXXX";
  std::string dir = mkdtemp(dir_template);
  std::string out = dir + "/out.tga";
  { std::ofstream(out) << "earlier"; }
  std::string error;
  {
    vgapc::OutputFile f;
    ASSERT_TRUE(f.open(out, {}, &error)) << error;
    fputs("new", f.file());
    ASSERT_TRUE(f.close(&error));
    EXPECT_EQ(contents(f.temp_path()), "new");
  }  // never committed
  EXPECT_EQ(contents(out), "earlier");
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.tga"});

  // Through a link that leads nowhere yet, as cp does: the file is made
  // where it leads and the link stays.
  ASSERT_EQ(symlink("sub/target.tga", (dir + "/link.tga").c_str()), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0777), 0);
  EXPECT_EQ(vgapc::write_target(dir + "/link.tga"), dir + "/sub/target.tga");
  {
    vgapc::OutputFile f;
    ASSERT_TRUE(f.open(dir + "/link.tga", {out}, &error)) << error;
    fputs("through", f.file());
    ASSERT_TRUE(f.commit(&error)) << error;
  }
  EXPECT_EQ(contents(dir + "/sub/target.tga"), "through");
  EXPECT_EQ(names_in(dir + "/sub"), std::vector<std::string>{"target.tga"});
  char buf[64] = {};
  EXPECT_GT(readlink((dir + "/link.tga").c_str(), buf, sizeof buf - 1), 0);
  EXPECT_STREQ(buf, "sub/target.tga");

  // An input is never opened for writing, however it is named.
  ASSERT_EQ(symlink("out.tga", (dir + "/same.tga").c_str()), 0);
  vgapc::OutputFile f;
  EXPECT_FALSE(f.open(dir + "/same.tga", {out}, &error));
  EXPECT_EQ(error, dir + "/same.tga is the input " + out +
                       " under another name: writing the output there "
                       "would destroy it");
  for (const char* name : {"/sub/target.tga", "/link.tga", "/same.tga",
                           "/out.tga"})
    unlink((dir + name).c_str());
  rmdir((dir + "/sub").c_str());
  EXPECT_EQ(rmdir(dir.c_str()), 0);
}

}  // namespace
