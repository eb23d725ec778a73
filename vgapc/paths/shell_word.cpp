#include "vgapc/paths/shell_word.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace vgapc {

namespace {

// The length of the well-formed UTF-8 character at s[i] that is no control
// character (C1 included), or 0.
size_t printable_utf8(const std::string& s, size_t i) {
  unsigned char c = (unsigned char)s[i];
  if (c >= 0x20 && c < 0x7F) return 1;
  size_t n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (!n || c >= 0xF5 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; k++)
    if (((unsigned char)s[i + k] & 0xC0) != 0x80) return 0;
  if (c == 0xC2 && (unsigned char)s[i + 1] < 0xA0) return 0;  // C1 controls
  return n;
}

}  // namespace

std::string shell_word(const std::string& s) {
  bool plain = !s.empty(), control = false;
  for (size_t i = 0; i < s.size();) {
    size_t n = printable_utf8(s, i);
    if (!n) {
      control = true;
      i++;
      continue;
    }
    unsigned char c = (unsigned char)s[i];
    if (n > 1 || (!isalnum(c) && !strchr("._-/+,:@%=", c))) plain = false;
    i += n;
  }
  if (plain && !control) return s;
  std::string out = control ? "$'" : "'";
  for (size_t i = 0; i < s.size();) {
    size_t n = printable_utf8(s, i);
    if (n && s[i] != '\'' && s[i] != '\\') {
      out.append(s, i, n);
      i += n;
    } else if (n && !control) {  // a quote inside '...'
      out += s[i] == '\'' ? "'\\''" : "\\";
      i++;
    } else {
      char esc[8];
      snprintf(esc, sizeof esc, "\\x%02X", (unsigned char)s[i]);
      out += esc;
      i++;
    }
  }
  return out + "'";
}

}  // namespace vgapc
