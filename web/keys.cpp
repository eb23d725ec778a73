#include "web/keys.h"

#include <string.h>

#include "vgapc/command_line/key_script.h"

namespace web {

namespace {

// The browser's names of the keys that type no text, and vgapc's.
const struct {
  const char* browser;
  const char* vgapc;
} kNames[] = {
    {"Enter", "Enter"},     {"Escape", "Esc"},     {"Backspace", "Backspace"},
    {"Tab", "Tab"},         {"F1", "F1"},          {"F2", "F2"},
    {"F3", "F3"},           {"F4", "F4"},          {"F5", "F5"},
    {"F6", "F6"},           {"F7", "F7"},          {"F8", "F8"},
    {"F9", "F9"},           {"F10", "F10"},        {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},  {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"Home", "Home"},       {"End", "End"},        {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},   {"Insert", "Ins"},     {"Delete", "Del"},
};

}  // namespace

bool page_key(const std::string& name, bool ctrl, emu::Key* k) {
  *k = emu::Key();
  // Ctrl-Break: the browser calls the key Pause, or Cancel with Ctrl.
  if (ctrl && (name == "Pause" || name == "Cancel")) {
    k->ctrl_break = true;
    return true;
  }
  for (const auto& n : kNames)
    if (name == n.browser) return vgapc::named_key(n.vgapc, k);
  if (name.empty()) return false;
  size_t used = 0;
  if (ctrl) {
    char c = name.size() == 1 ? name[0] : 0;
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    return vgapc::control_key(c, k);
  }
  // One character, or a name of the browser's such as "Shift".
  return vgapc::text_key(name.c_str(), &used, k) && used == name.size();
}

}  // namespace web
