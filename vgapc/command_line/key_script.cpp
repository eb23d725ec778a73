#include "vgapc/command_line/key_script.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "emu/text_mirror.h"
#include "vgapc/command_line/options.h"

namespace vgapc {

namespace {

struct NamedKey {
  const char* name;
  uint16_t code;  // scan code << 8 | ASCII, as int 16h function 10h gives it
};

// Grey cursor keys carry ASCII E0h, which tells them from the keypad's.
const NamedKey kNamedKeys[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},    {"Space", 0x3920},
    {"Tab", 0x0F09},   {"Backspace", 0x0E08},
    {"F1", 0x3B00},    {"F2", 0x3C00},     {"F3", 0x3D00},
    {"F4", 0x3E00},    {"F5", 0x3F00},     {"F6", 0x4000},
    {"F7", 0x4100},    {"F8", 0x4200},     {"F9", 0x4300},
    {"F10", 0x4400},   {"F11", 0x8500},    {"F12", 0x8600},
    {"Up", 0x48E0},    {"Down", 0x50E0},   {"Left", 0x4BE0},
    {"Right", 0x4DE0}, {"Home", 0x47E0},   {"End", 0x4FE0},
    {"PgUp", 0x49E0},  {"PgDn", 0x51E0},   {"Ins", 0x52E0},
    {"Del", 0x53E0},   {"Ctrl-C", 0x2E03},
};

// Other names people type for the same keys: the long names, and those the
// window's library gives the keys (Return, PageUp, Keypad Enter, ...).
const struct {
  const char* alias;
  const char* name;
} kAliases[] = {
    {"Return", "Enter"},        {"Ret", "Enter"},
    {"Keypad Enter", "Enter"},  {"Escape", "Esc"},
    {"Spacebar", "Space"},      {"Delete", "Del"},
    {"Insert", "Ins"},          {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},       {"Page Up", "PgUp"},
    {"Page Down", "PgDn"},      {"PgDown", "PgDn"},
    {"Ctrl+C", "Ctrl-C"},       {"Ctrl+Break", "Ctrl-Break"},
};

// Every name a key goes by, for the search of a near name.
std::vector<std::string> all_names() {
  std::vector<std::string> names;
  for (const NamedKey& k : kNamedKeys) names.push_back(k.name);
  names.push_back("Ctrl-Break");
  for (const auto& a : kAliases) names.push_back(a.alias);
  return names;
}

// Edits between a and b, case ignored, a swap of neighbours counting as one
// (the optimal string alignment distance).
size_t slips(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1,
                                     std::vector<size_t>(b.size() + 1));
  auto same = [](char x, char y) { return tolower(x) == tolower(y); };
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      size_t v = std::min(d[i - 1][j] + 1, d[i][j - 1] + 1);
      v = std::min(v, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1));
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) &&
          same(a[i - 2], b[j - 1]))
        v = std::min(v, d[i - 2][j - 2] + 1);
      d[i][j] = v;
    }
  }
  return d[a.size()][b.size()];
}


// Scan codes of the US keyboard for printable ASCII 20h..7Eh (shifted
// characters share the scan code of their key).
const uint8_t kScanCodes[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

// One item of the list, its escapes resolved.
struct Item {
  std::string text;
  bool timed = false;  // began with an unescaped @
};

bool split_items(const std::string& list, std::vector<Item>* items,
                 std::string* error) {
  Item item;
  bool at_start = true;
  for (size_t i = 0; i <= list.size(); i++) {
    if (i == list.size() || list[i] == ',') {
      items->push_back(item);
      item = Item();
      at_start = true;
      continue;
    }
    char c = list[i];
    if (c == '\\') {
      if (i + 1 == list.size()) {
        *error = "the key list ends in a backslash";
        return false;
      }
      c = list[++i];
      if (c != ',' && c != '\\' && c != '@') {
        *error = std::string("\\") + c +
                 " in the key list: a backslash escapes only a comma, a "
                 "backslash or @ (write \\\\ for a backslash)";
        return false;
      }
    } else if (c == '@' && at_start) {
      item.timed = true;
      at_start = false;
      continue;
    }
    item.text += c;
    at_start = false;
  }
  return true;
}

// "3600 s", or the clock's end in words.
std::string seconds_words(emu::Time t) {
  if (t >= kClockEnd) return "the clock's end (2^63 ps, about 106 days)";
  char s[64];
  snprintf(s, sizeof s, "%g s", (double)t / (double)emu::kSecond);
  return s;
}

std::string show(const Item& item) {
  return std::string(item.timed ? "@" : "") + item.text;
}

// Adds the keys of an item's body (a key name or text) at `at`, if timed.
// The caller has checked that the last of them comes before the limit.
bool add_keys(const std::string& body, bool timed, emu::Time at,
              std::vector<emu::Key>* keys, std::vector<std::string>* notes,
              std::string* error) {
  emu::Key k;
  if (named_key(body, &k)) {
    k.timed = timed;
    k.at = at;
    keys->push_back(k);
    return true;
  }
  std::string near = near_key_name(body);
  if (!near.empty()) {
    // Single characters are never near a key name.
    std::string split;
    for (char c : body) {
      if (!split.empty()) split += ',';
      if (c == ',' || c == '\\' || c == '@') split += '\\';
      split += c;
    }
    notes->push_back("vgapc: \"" + body + "\" in the key list is no key "
                     "name and is typed as text; did you mean " + near +
                     "? (to type the text without this note, split it: " +
                     split + ")");
  }
  for (size_t i = 0; i < body.size(); i++) {
    if (!typed_key(body[i], &k)) {
      char hex[8];
      snprintf(hex, sizeof hex, "%02Xh", (unsigned char)body[i]);
      *error = "cannot type the character " + std::string(hex) + " of \"" +
               body + "\" (only printable ASCII and the key names)";
      return false;
    }
    // Timed text comes one character every typing gap, so that a long word
    // does not overflow the BIOS buffer.
    k.timed = timed;
    k.at = timed ? at + i * emu::kTypingGap : 0;
    keys->push_back(k);
  }
  return true;
}

}  // namespace

bool named_key(const std::string& name, emu::Key* key) {
  *key = emu::Key();
  if (strcasecmp(name.c_str(), "Ctrl-Break") == 0) {
    key->ctrl_break = true;
    return true;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (strcasecmp(name.c_str(), k.name) == 0) {
      key->code = k.code;
      return true;
    }
  }
  for (const auto& a : kAliases)
    if (strcasecmp(name.c_str(), a.alias) == 0) return named_key(a.name, key);
  return false;
}

bool typed_key(char c, emu::Key* key) {
  *key = emu::Key();
  if (c < 0x20 || c > 0x7E) return false;
  key->code = (uint16_t)(kScanCodes[c - 0x20] << 8 | (uint8_t)c);
  return true;
}

std::string near_key_name(const std::string& text) {
  emu::Key k;
  if (text.empty() || named_key(text, &k)) return "";
  // F and digits: a function key that the keyboard does not have.
  if (text.size() >= 2 && (text[0] == 'F' || text[0] == 'f') &&
      text.find_first_not_of("0123456789", 1) == std::string::npos) {
    unsigned long n = text.size() > 4 ? 99 : strtoul(text.c_str() + 1, 0, 10);
    return "F" + std::to_string(n < 1 ? 1 : n > 12 ? 12 : n);
  }
  // Short words are often one letter from a key name by chance ("Get" and
  // "Red" from Ret): below four letters only a swap counts.
  if (text.size() < 3) return "";
  for (const std::string& name : all_names()) {
    size_t longer = std::max(text.size(), name.size());
    if (longer - std::min(text.size(), name.size()) > 1) continue;
    if (slips(text, name) != 1) continue;
    bool swap = text.size() == name.size() && [&] {
      for (size_t i = 0; i + 1 < text.size(); i++)
        if (tolower(text[i]) != tolower(name[i]))
          return tolower(text[i]) == tolower(name[i + 1]) &&
                 tolower(text[i + 1]) == tolower(name[i]) &&
                 strcasecmp(text.c_str() + i + 2, name.c_str() + i + 2) == 0;
      return false;
    }();
    if (text.size() >= 4 || swap) return name;
  }
  return "";
}

bool parse_key_script(const std::string& list, emu::Time limit,
                      std::vector<emu::Key>* keys,
                      std::vector<std::string>* notes, std::string* error) {
  keys->clear();
  if (limit > kClockEnd) limit = kClockEnd;
  if (list.empty()) return true;  // no keys at all
  std::vector<Item> items;
  if (!split_items(list, &items, error)) return false;
  emu::Time last_timed = 0;
  emu::Key probe;
  for (const Item& item : items) {
    std::string body = item.text;
    emu::Time at = 0;
    if (item.timed) {
      size_t colon = body.find(':');
      if (colon == std::string::npos ||
          !parse_seconds(body.substr(0, colon), &at)) {
        *error = "\"" + show(item) + "\" in the key list: a timed item is "
                 "@SECONDS:ITEM (write \\@ for a typed @)";
        return false;
      }
      if (at >= limit) {
        *error = "\"" + show(item) + "\" in the key list comes at or past "
                 "the time limit of " + seconds_words(limit) +
                 ", so it would never be struck";
        return false;
      }
      if (at < last_timed) {
        *error = "\"" + show(item) + "\" in the key list comes before the "
                 "keys of the timed item ahead of it (timed text takes 20 ms "
                 "a character)";
        return false;
      }
      body = body.substr(colon + 1);
    }
    if (body.empty()) {
      *error = "the key list has an empty item";
      return false;
    }
    // Timed text takes a typing gap a character; its last key too must
    // come before the limit.
    if (item.timed && !named_key(body, &probe) &&
        (unsigned __int128)at + (unsigned __int128)(body.size() - 1) *
                                    emu::kTypingGap >= limit) {
      *error = "\"" + show(item) + "\" in the key list: its last character "
               "comes at or past the time limit of " + seconds_words(limit) +
               " (timed text takes 20 ms a character)";
      return false;
    }
    if (!add_keys(body, item.timed, at, keys, notes, error)) return false;
    if (item.timed) last_timed = keys->back().at;
  }
  return true;
}

bool text_key(const char* utf8, size_t* used, emu::Key* k) {
  uint8_t c = (uint8_t)utf8[0];
  if (c < 0x80) {
    *used = 1;
    return typed_key((char)c, k);
  }
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  *used = n;
  for (int b = 0x80; b < 0x100; b++) {
    const char* g = emu::cp437_utf8((uint8_t)b);
    if (strlen(g) == n && strncmp(g, utf8, n) == 0) {
      *k = emu::Key();
      k->code = (uint16_t)b;
      return true;
    }
  }
  return false;
}

bool control_key(char letter, emu::Key* k) {
  if (letter < 'a' || letter > 'z' || !typed_key(letter, k)) return false;
  k->code = (uint16_t)((k->code & 0xFF00) | (letter - 'a' + 1));
  return true;
}

}  // namespace vgapc
