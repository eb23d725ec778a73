// The page's command line: the words typed after the program's name, with
// the name of the picture put into C:\ among them, as the command tail DOS
// hands the program.
#ifndef WEB_COMMAND_LINE_H
#define WEB_COMMAND_LINE_H

#include <string>
#include <vector>

namespace web {

// The words of `typed` (separated by blanks and tabs) as vgapc builds the
// tail of its arguments, and into `words` when given; false with a
// one-line reason when DOS cannot take it.
bool page_command_tail(const std::string& typed, std::string* tail,
                       std::string* error,
                       std::vector<std::string>* words = nullptr);

}  // namespace web

#endif
