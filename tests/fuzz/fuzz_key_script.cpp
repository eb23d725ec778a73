// The --keys list. The first eight bytes of an input are the time limit in
// picoseconds (as a run gives it, at most the clock's end), the rest the
// list. Beyond memory safety: a list is either refused with a reason or
// gives keys whose timed ones come in time order, each before the limit,
// and text typed at a time follows it a typing gap a character, so no sum
// of times has wrapped.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "vgapc/command_line/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  emu::Time limit;
  memcpy(&limit, data, 8);
  if (limit == 0 || limit > vgapc::kClockEnd) limit = vgapc::kClockEnd;
  std::string list((const char*)data + 8, size - 8);
  std::vector<emu::Key> keys;
  std::vector<std::string> notes;
  std::string error;
  if (!vgapc::parse_key_script(list, limit, &keys, &notes, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (!error.empty()) __builtin_trap();
  emu::Time last = 0;
  for (const emu::Key& k : keys) {
    if (!k.timed) {
      if (k.at != 0) __builtin_trap();
      continue;
    }
    if (k.at < last || k.at >= limit) __builtin_trap();
    last = k.at;
  }
  // Notes are only of text typed in place of a key name.
  for (const std::string& n : notes)
    if (n.find("typed as text") == std::string::npos) __builtin_trap();
  return 0;
}
