#include "vgapc/run/dos_names.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "vgapc/paths/shell_word.h"

namespace vgapc {

bool dos_cannot_hold(const std::string& name) {
  if (name.size() > kDosPathMax) return true;
  for (unsigned char c : name)
    if (c <= ' ' || c >= 0x7F) return true;
  return false;
}

std::vector<std::string> give_short_names(emu::Dos& dos,
                                          const std::string& shown,
                                          std::vector<std::string>* args) {
  std::vector<std::string> notes;
  for (std::string& a : *args) {
    struct stat st;
    if (!dos_cannot_hold(a) || stat(a.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    char host[PATH_MAX];
    if (!realpath(a.c_str(), host)) continue;
    std::string dos_name = dos.add_short_name(host);
    notes.push_back("vgapc: " + shell_word(a) + " reaches " + shown + " as " +
                    dos_name + ", since DOS cannot hold its name");
    a = dos_name;
  }
  return notes;
}

}  // namespace vgapc
