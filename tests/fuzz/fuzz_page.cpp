// The page's inputs, compiled natively: the browser's key names (with Ctrl
// or without) as BIOS keys, and the command line typed on the page, which
// holds the name the dropped picture went into C:\ under, as the command
// tail. A key taken is a key the BIOS can deliver, one character is typed
// as itself, and the tail keeps the words typed, one blank before each.
#include <string.h>

#include "tests/fuzz/fuzz_input.h"
#include "web/command_line.h"
#include "web/keys.h"

namespace {

void check_key(const std::string& name, bool ctrl) {
  emu::Key k;
  if (!web::page_key(name, ctrl, &k)) return;
  if (k.timed) fuzz::broken("the key %s comes timed", name.c_str());
  if (k.ctrl_break) {
    if (!ctrl) fuzz::broken("%s is Ctrl-Break without Ctrl", name.c_str());
    return;
  }
  if (k.code == 0) fuzz::broken("the key %s has no code", name.c_str());
  if (name.size() != 1) return;
  char c = name[0];
  uint8_t ascii = k.code & 0xFF;
  if (!ctrl && ascii != (uint8_t)c)
    fuzz::broken("\"%s\" types %02X", name.c_str(), ascii);
  if (ctrl && ascii != ((c | 0x20) - 'a' + 1))
    fuzz::broken("Ctrl-%s types %02X", name.c_str(), ascii);
}

void check_command_line(const std::string& typed) {
  std::string tail, error;
  if (!web::page_command_tail(typed, &tail, &error)) {
    fuzz::check_reason(error, "page command line");
    return;
  }
  std::string kept, words;
  for (char c : typed)
    if (c != ' ' && c != '\t') kept += c;
  for (size_t i = 0; i < tail.size(); i++) {
    if (tail[i] == '\t' || tail[i] == '\r')
      fuzz::broken("the tail holds a tab or a carriage return");
    if (tail[i] == ' ' && (i + 1 == tail.size() || tail[i + 1] == ' '))
      fuzz::broken("the tail \"%s\" has a blank that ends no word",
                   tail.c_str());
    if (tail[i] != ' ') words += tail[i];
  }
  if (words != kept || (!tail.empty() && tail[0] != ' ') || tail.size() > 126)
    fuzz::broken("\"%s\" gives the tail \"%s\"", typed.c_str(), tail.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  uint8_t ctrl = in.u8();
  check_command_line(in.word());
  std::vector<std::string> keys = in.words(8);
  for (size_t i = 0; i < keys.size(); i++) check_key(keys[i], ctrl >> i & 1);
  return 0;
}
