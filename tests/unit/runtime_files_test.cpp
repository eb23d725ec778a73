// The run time's heap blocks and file steps, and the command tail as words.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "runtime/crt.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/params.h"
#include "runtime/system.h"
#include "tests/unit/runtime_harness.h"

namespace {

using program_harness::MachineFixture;

class RtFilesTest : public MachineFixture {
 protected:
  emu::RunResult RunFresh(void (*entry)(), const char* tail = "") {
    rows.clear();
    rt::heap = rt::HeapState();
    rt::files = rt::FileState();
    return Run(entry, tail);
  }
};

std::vector<uint8_t*> blocks;
uint16_t free_after;

// Blocks come from the first free grains; given-back grains serve again.
void HeapBlocks() {
  rt::SystemInit();
  blocks.clear();
  blocks.push_back((uint8_t*)rt::GetMem(512));
  blocks.push_back((uint8_t*)rt::GetMem(18));
  blocks.push_back((uint8_t*)rt::GetMem(100));
  rt::FreeMem(blocks[0], 512);
  blocks.push_back((uint8_t*)rt::GetMem(300));  // into the freed 512
  blocks.push_back((uint8_t*)rt::GetMem(208));  // the rest of them
  free_after = rt::MemAvail();
  rt::GetMem((uint16_t)(free_after + 1));  // one byte too many: 203
  rt::Halt(0);
}

TEST_F(RtFilesTest, HeapBlocksReuseFreedRoomAndStopWith203WhenFull) {
  emu::RunResult r = RunFresh(HeapBlocks);
  EXPECT_EQ(r.exit_code, 203);
  ASSERT_EQ(blocks.size(), 5u);
  uint8_t* base = rt::heap.Arena;
  EXPECT_EQ(blocks[0] - base, 0);
  EXPECT_EQ(blocks[1] - base, 512);
  EXPECT_EQ(blocks[2] - base, 544);  // 18 bytes take two grains
  EXPECT_EQ(blocks[3] - base, 0);
  EXPECT_EQ(blocks[4] - base, 304);
  EXPECT_EQ(free_after, 1024 - 512 - 32 - 112);
  ASSERT_EQ(rows.size(), 1u);
  unsigned code = 0, seg = 0, off = 0;
  EXPECT_EQ(sscanf(rows[0].c_str(), "Runtime error %3u at %4X:%4X.", &code,
                   &seg, &off),
            3)
      << rows[0];
  EXPECT_EQ(code, 203u);
}

std::vector<std::string> words;
uint16_t count;

void Words() {
  words.clear();
  count = rt::ParamCount();
  rt::String w;
  for (uint16_t n = 0; n <= count + 1; n++) {
    rt::ParamStr(n, w);
    words.push_back(std::string(w.Chars, w.Length));
  }
  rt::Halt(0);
}

TEST_F(RtFilesTest, CommandTailSplitsAtBlanksAndControlCharacters) {
  struct Case {
    const char* tail;
    std::vector<std::string> words;  // from word 0, one past the last
  };
  const Case cases[] = {
      {"", {"", ""}},
      {"   \t ", {"", ""}},
      {"PIC.TGA", {"", "PIC.TGA", ""}},
      {" A\tB\x01" "C\x1F" "D  E! ", {"", "A", "B", "C", "D", "E!", ""}},
      {"\xE9t\xE9 x", {"", "\xE9t\xE9", "x", ""}},  // above 127: letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    RunFresh(Words, c.tail);
    EXPECT_EQ(count, c.words.size() - 2);
    EXPECT_EQ(words, c.words);
  }
}

// A host read error is a critical error: the run time's int 24h handler
// fails the call without a prompt, and the file step stops with 150 plus
// its code (0Ch, general failure).
void ReadFailingFile() {
  rt::SystemInit();
  crt::CrtInit();
  rt::files.FileMode = 0;
  rt::File f;
  rt::String name;
  rt::Append(name, "\\PROC\\SELF\\MEM");
  rt::Assign(f, name);
  rt::Reset(f, 1);
  uint8_t buf[16];
  rt::BlockRead(f, buf, sizeof buf);
  rt::Halt(0);
}

TEST_F(RtFilesTest, CriticalErrorOfARead) {
  m.dos.set_root("/");
  emu::RunResult r = RunFresh(ReadFailingFile);
  EXPECT_EQ(r.exit_code, 162);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].substr(0, 21), "Runtime error 162 at ");
}

}  // namespace
