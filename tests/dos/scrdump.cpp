// SCRDUMP.COM <file>: writes the 80 x 25 text screen (character and
// attribute bytes from B800:0000), then the BIOS video mode, the cursor
// column and row, and the number of key codes waiting in the BIOS buffer,
// to <file>. Run after a program, it shows what the program left behind.
#include <stdint.h>

#include "platform/pc.h"
#include "tests/dos/tool.h"

namespace scrdump {

void Main() {
  tool::Tail tail;
  char name[80];
  if (!tail.next_word(name, sizeof name)) {
    tool::write("usage: SCRDUMP file\r\n");
    tool::quit(1);
  }
  int32_t h = tool::create_file(name);
  if (h < 0) tool::quit(2);
  // Video mode (0040:0049), cursor column and row of page 0 (0040:0050),
  // keys from the buffer's head (001Ah) to its tail (001Ch).
  static uint8_t tail_bytes[4];
  tail_bytes[0] = pc::peekb(0x0040, 0x49);
  tail_bytes[1] = pc::peekb(0x0040, 0x50);
  tail_bytes[2] = pc::peekb(0x0040, 0x51);
  uint16_t kb_head = pc::peekw(0x0040, 0x1A);
  uint16_t kb_tail = pc::peekw(0x0040, 0x1C);
  uint16_t size = pc::peekw(0x0040, 0x82) - pc::peekw(0x0040, 0x80);
  if (size == 0 || size > 0x100) size = 32;  // an old BIOS: the standard one
  tail_bytes[3] = (uint8_t)(((kb_tail - kb_head + size) % size) / 2);
  pc::FarAddr a = pc::far_data(tail_bytes, sizeof tail_bytes);
  bool ok = tool::write_far((uint16_t)h, 0xB800, 0, 4000) &&
            tool::write_far((uint16_t)h, pc::far_seg(a), pc::far_off(a),
                            sizeof tail_bytes);
  tool::close_file((uint16_t)h);
  tool::quit(ok ? 0 : 3);
}

}  // namespace scrdump
