#include "vgapc/run/form_check.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vgapc/paths/shell_word.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/programs/viewer.h"
#include "vgapc/run/dos_names.h"

namespace vgapc {

namespace {

// The words of a command tail as the programs split it: at blanks and
// control characters.
std::vector<std::string> tail_words(const std::string& tail) {
  std::vector<std::string> words;
  std::string w;
  for (char c : tail) {
    if ((unsigned char)c <= ' ') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Where `vgapc prepare` is suggested to write: beside the input, named
// after it and the program.
std::string prepared_name(const std::string& input, const std::string& program) {
  size_t slash = input.rfind('/');
  size_t base = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = input.rfind('.');
  size_t stem_end = dot == std::string::npos || dot <= base ? input.size() : dot;
  return input.substr(0, stem_end) + "-" + program + ".tga";
}

// A host path as a person would type it here: relative to the current
// directory when it lies below it.
std::string from_here(const std::string& path) {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return path;
  std::string cwd = buf;
  if (cwd != "/") cwd += "/";
  if (path.compare(0, cwd.size(), cwd) == 0 && path.size() > cwd.size())
    return path.substr(cwd.size());
  return path;
}

// Whether prepare can read a picture from the open file, read in pieces so
// that a large file costs no memory.
bool holds_picture(int fd, off_t size, std::string* why) {
  TgaPictureCheck check((uint64_t)size);
  uint8_t buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n <= 0 || !check.feed(buf, (size_t)n)) break;
    at += n;
  }
  return check.holds_picture(why);
}

}  // namespace

std::string form_check(const std::string& program, const emu::Dos& dos,
                       const std::string& tail,
                       const std::vector<std::string>& args,
                       const std::vector<std::string>& typed) {
  Viewer v;
  if (!find_viewer(program, &v)) return "";
  // Only a single word names the file; otherwise HUEBLEND shows its usage
  // and RLEVIEW asks for a name.
  std::vector<std::string> words = tail_words(tail);
  if (words.size() != 1 || args.size() != 1) return "";
  std::string name = words[0];
  if (v == Viewer::kRleview) {
    if (name.find('.') == std::string::npos) name += ".TGA";
    if (name.size() > kDosPathMax) name.resize(kDosPathMax);
  }
  std::string host;
  if (dos.host_path(name, &host) != 0) return "";  // the program will say

  // Nothing that is not a plain file is opened, nor waited for; the header
  // and the size are all the rules look at.
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  uint8_t head[kTgaFormHead] = {};
  ssize_t got = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    got = pread(fd, head, sizeof head, 0);
  TgaForm form;
  if (got >= 0)
    form = check_tga_header(v, head, (size_t)got, (uint64_t)st.st_size);
  std::string why;
  bool holds =
      !form.intended && got >= 0 && holds_picture(fd, st.st_size, &why);
  close(fd);
  if (got < 0 || form.intended) return "";

  std::string shown_name =
      same_file(typed[0], host) ? typed[0] : from_here(host);
  std::string line = "vgapc: " + shell_word(shown_name) + ": " + form.problem;
  if (!holds) {
    // Nothing to prepare: the reason, unless the problem said it already.
    line += ". It holds no picture that can be shown";
    if (form.problem.compare(0, why.size(), why) != 0) line += ": " + why;
    return line;
  }
  line += ". Fix: vgapc prepare " + program + " " + shell_word(shown_name) +
          " " + shell_word(prepared_name(shown_name, program));
  // A bottom-first label may be ImageMagick 6's, over rows top first;
  // prepare follows the label, as every reader does.
  if (tga_bottom_first_label(head, (size_t)got))
    line += "; if ImageMagick 6 wrote it, its rows are top first under a "
            "bottom-first label: prepare from the original picture, or add "
            "--flip";
  return line;
}

}  // namespace vgapc
