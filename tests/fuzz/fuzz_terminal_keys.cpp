// The bytes a terminal sends: keys and escape sequences through the
// terminal's key decoder, and the device attributes answer that tells
// whether it draws sixels. Beyond memory safety: the keys do not depend on
// how the bytes are split into reads (the decoder holds back what may be
// the start of a sequence until more comes or input settles), nothing is
// held once input has settled, every key is one a PC keyboard gives, and
// an attributes answer found is one that ends in its 'c'.
#include <stdint.h>

#include <string>
#include <vector>

#include "vgapc/terminal/terminal.h"

namespace {

bool same(const std::vector<emu::Key>& a, const std::vector<emu::Key>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].code != b[i].code || a[i].ctrl_break != b[i].ctrl_break)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte: how many bytes each read delivers (1 to 16).
  size_t step = (data[0] & 15) + 1;
  data++;
  size--;

  vgapc::TerminalDecoder whole;
  std::vector<emu::Key> all;
  whole.feed(data, size);
  whole.take(&all, true);
  if (whole.holding()) __builtin_trap();

  vgapc::TerminalDecoder pieces;
  std::vector<emu::Key> some;
  for (size_t at = 0; at < size; at += step) {
    size_t n = size - at < step ? size - at : step;
    pieces.feed(data + at, n);
    pieces.take(&some, false);
  }
  pieces.take(&some, true);
  if (pieces.holding() || !same(all, some)) __builtin_trap();
  for (const emu::Key& k : all)
    if (!k.ctrl_break && k.code == 0) __builtin_trap();

  std::string s((const char*)data, size);
  for (size_t at = s.find('\x1b'); at != std::string::npos;
       at = s.find('\x1b', at + 1)) {
    bool sixel = false;
    size_t len = vgapc::attributes_answer(s, at, &sixel);
    if (len && (at + len > s.size() || s[at + len - 1] != 'c'))
      __builtin_trap();
  }
  return 0;
}
