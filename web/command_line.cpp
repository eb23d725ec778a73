#include "web/command_line.h"

#include <vector>

#include "vgapc/command_line/options.h"

namespace web {

bool page_command_tail(const std::string& typed, std::string* tail,
                       std::string* error,
                       std::vector<std::string>* typed_words) {
  std::vector<std::string> own;
  std::vector<std::string>& words = typed_words ? *typed_words : own;
  words.clear();
  for (size_t i = 0; i < typed.size();) {
    if (typed[i] == ' ' || typed[i] == '\t') {
      i++;
      continue;
    }
    size_t end = typed.find_first_of(" \t", i);
    if (end == std::string::npos) end = typed.size();
    words.push_back(typed.substr(i, end - i));
    i = end;
  }
  return vgapc::build_command_tail(words, tail, error);
}

}  // namespace web
