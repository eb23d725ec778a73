// KEYS.COM <ticks> <item>... [+<ticks> <item>...]: stays resident and types
// for a test, from the timer interrupt. After <ticks> timer ticks the items
// up to the next +<ticks> are done together, as if typed ahead; +<ticks>
// waits that many ticks more. An item is
//   a key code, four hex digits (scan code, character), put into the BIOS
//     keyboard buffer;
//   BREAK, Ctrl-Break as the BIOS keyboard interrupt does it: buffer
//     emptied, break flag set, INT 1Bh, then the code 0000h in the buffer;
//   SNAP, a copy of the text screen kept in the resident program.
// KEYS.COM DUMP <file> writes the resident program's copy of the screen to
// <file> (exit code 0), as SCRDUMP writes the screen itself.
#include <stdint.h>

#include "platform/pc.h"
#include "tests/dos/tool.h"

extern "C" char __bss_end[];  // from the link script: end of the image

namespace keys {
namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kKbdHead = 0x1A;
constexpr uint16_t kKbdTail = 0x1C;
constexpr uint16_t kKbdBufStart = 0x80;
constexpr uint16_t kKbdBufEnd = 0x82;
constexpr uint16_t kBreakFlag = 0x71;
constexpr uint8_t kCtrlBreakVector = 0x1B;
constexpr uint16_t kTextSeg = 0xB800;
constexpr uint16_t kScreenBytes = 4000;
constexpr uint8_t kMaxItems = 16;
constexpr uint32_t kBreak = 0x10000;  // items that are no key code
constexpr uint32_t kSnap = 0x10001;
constexpr uint32_t kMagic = 0x5359454B;  // "KEYS"

struct Item {
  uint32_t what;
  uint32_t delay;  // ticks to wait before it
};

struct State {
  uint32_t magic = kMagic;
  Item items[kMaxItems] = {};
  uint8_t count = 0;
  uint8_t next = 0;
  pc::FarAddr saved_timer = 0;
  uint8_t screen[kScreenBytes] = {};
};
State state;

// What the keyboard interrupt does with a key: into the ring buffer unless
// it is full.
bool strike(uint16_t code) {
  uint16_t start = pc::peekw(kBiosData, kKbdBufStart);
  uint16_t end = pc::peekw(kBiosData, kKbdBufEnd);
  if (start == 0 || end <= start) {  // an old BIOS: the standard buffer
    start = 0x1E;
    end = 0x3E;
  }
  uint16_t tail = pc::peekw(kBiosData, kKbdTail);
  uint16_t next = tail + 2;
  if (next >= end) next = start;
  if (next == pc::peekw(kBiosData, kKbdHead)) return false;
  pc::pokew(kBiosData, tail, code);
  pc::pokew(kBiosData, kKbdTail, next);
  return true;
}

bool perform(uint32_t what) {
  if (what == kSnap) {
    for (uint16_t i = 0; i < kScreenBytes; i++)
      state.screen[i] = pc::peekb(kTextSeg, i);
    return true;
  }
  if (what != kBreak) return strike((uint16_t)what);
  pc::pokew(kBiosData, kKbdHead, pc::peekw(kBiosData, kKbdTail));
  pc::pokeb(kBiosData, kBreakFlag, pc::peekb(kBiosData, kBreakFlag) | 0x80);
  pc::Regs r = {};
  pc::intcall(kCtrlBreakVector, r);
  return strike(0x0000);
}

pc::FarAddr tick(pc::Regs&) {
  while (state.next < state.count) {
    Item& item = state.items[state.next];
    if (item.delay) {
      item.delay--;
      break;
    }
    if (!perform(item.what)) break;  // buffer full: again next tick
    state.next++;
  }
  return state.saved_timer;  // the BIOS counts the tick and ends it
}

bool same_word(const char* a, const char* b) {
  for (; *a || *b; a++, b++)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return true;
}

[[noreturn]] void usage() {
  tool::write("usage: KEYS ticks item... [+ticks item...]\r\n"
              "       KEYS DUMP file\r\n");
  tool::quit(1);
}

// The resident copy: the timer vector leads to the resident program, whose
// state lies at the same offsets as this one's.
[[noreturn]] void dump(tool::Tail& tail) {
  char name[80];
  if (!tail.next_word(name, sizeof name)) usage();
  uint16_t seg = pc::far_seg(tool::get_vector(8));
  uint16_t at = (uint16_t)(uintptr_t)&state.magic;
  if ((pc::peekw(seg, at) | (uint32_t)pc::peekw(seg, at + 2) << 16) !=
      kMagic) {
    tool::write("KEYS: not resident\r\n");
    tool::quit(2);
  }
  int32_t h = tool::create_file(name);
  if (h < 0) tool::quit(3);
  bool ok = tool::write_far((uint16_t)h, seg,
                            (uint16_t)(uintptr_t)state.screen, kScreenBytes);
  tool::close_file((uint16_t)h);
  tool::quit(ok ? 0 : 3);
}

}  // namespace

void Main() {
  tool::Tail tail;
  char word[16];
  uint32_t v;
  if (!tail.next_word(word, sizeof word)) usage();
  if (same_word(word, "dump")) dump(tail);
  if (!tool::parse(word, 10, &v)) usage();
  uint32_t delay = v;
  while (tail.next_word(word, sizeof word)) {
    if (word[0] == '+') {
      if (!tool::parse(word + 1, 10, &v)) usage();
      delay += v;
      continue;
    }
    if (same_word(word, "break"))
      v = kBreak;
    else if (same_word(word, "snap"))
      v = kSnap;
    else if (!tool::parse(word, 16, &v) || v > 0xFFFF)
      usage();
    if (state.count == kMaxItems) usage();
    state.items[state.count++] = Item{v, delay};
    delay = 0;
  }
  state.saved_timer = tool::get_vector(8);
  tool::set_vector(8, pc::handler_address(tick));
  // Resident: the image and the BSS, which holds the entries' stacks.
  pc::Regs r = {};
  r.ax = 0x3100;
  r.dx = (uint16_t)(((uintptr_t)__bss_end + 15) >> 4);
  pc::intcall(0x21, r);
}

}  // namespace keys
