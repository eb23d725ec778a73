// DOS names of host files. Files with any names are given short names, as
// for the arguments of a run: each short name must be 8.3 of the characters
// DOS allows, unlike every other one given, and lead back to its file in
// any case of its letters; the notes about them hold no control character.
// Then any DOS names are looked up on C:, a small tree with names that
// differ only in case: what a name finds lies below the root, exists, and
// matches the name but for case.
#include <dirent.h>
#include <limits.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <set>

#include "emu/dos.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "vgapc/run/dos_names.h"

namespace {

const uint8_t kEmpty[1] = {};

const std::string& root() {
  static const std::string dir = [] {
    std::string r = fuzz::scratch_dir();
    for (const char* d : {"/given", "/Sub", "/Sub/deeper", "/sub"})
      mkdir((r + d).c_str(), 0700);
    for (const char* f : {"/A.TGA", "/a.tga", "/Photo.Tga", "/Sub/PIC.TGA",
                          "/Sub/deeper/x", "/sub/pic.tga"})
      fuzz::write_file(r + f, kEmpty, 0);
    return r;
  }();
  return dir;
}

// The files of one input, gone before the next.
void clear_given() {
  std::string dir = root() + "/given";
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
        unlink((dir + "/" + e->d_name).c_str());
    closedir(d);
  }
}

bool allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c && strchr("!#$%&'()-@^_`{}~", c));
}

// "D:\" and a name of 1 to 8 characters DOS allows, with a "." and 1 to 3
// more or without.
bool short_83(const std::string& s) {
  if (s.compare(0, 3, "D:\\") != 0) return false;
  std::string name = s.substr(3);
  size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3 ||
      (dot != std::string::npos && ext.empty()))
    return false;
  for (char c : stem + ext)
    if (!allowed(c)) return false;
  return true;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

void check_short_names(emu::Dos& dos, const std::vector<std::string>& names) {
  std::vector<std::string> args;
  for (std::string n : names) {
    for (char& c : n)
      if (c == '/') c = '_';
    if (n.empty() || n == "." || n == "..") n = "x" + n;
    if (n.size() > 200) n.resize(200);
    std::string path = root() + "/given/" + n;
    fuzz::write_file(path, kEmpty, 0);
    args.push_back(path);
  }
  std::vector<std::string> given = args;
  std::vector<std::string> notes =
      vgapc::give_short_names(dos, "HUEBLEND", &args);
  std::set<std::string> seen;
  size_t shortened = 0;
  for (size_t i = 0; i < args.size(); i++) {
    if (!vgapc::dos_cannot_hold(given[i])) {
      if (args[i] != given[i]) fuzz::broken("%s was renamed", given[i].c_str());
      continue;
    }
    shortened++;
    const std::string& s = args[i];
    if (!short_83(s)) fuzz::broken("the short name %s is not 8.3", s.c_str());
    if (!seen.insert(s).second)
      fuzz::broken("the short name %s is given twice", s.c_str());
    char real[PATH_MAX];
    if (!realpath(given[i].c_str(), real)) abort();
    for (const std::string& typed : {s, lower(s)}) {
      std::string host;
      if (dos.host_path(typed, &host) != 0 || host != real)
        fuzz::broken("%s does not lead back to its file", typed.c_str());
    }
  }
  if (notes.size() != shortened)
    fuzz::broken("%zu notes for %zu short names", notes.size(), shortened);
  for (const std::string& n : notes)
    for (unsigned char c : n)
      if (c < 0x20 || c == 0x7F)
        fuzz::broken("a note holds control character %02X", c);
}

// The entries a DOS name leads through from the root, from the current
// directory `current` unless it begins at the root.
std::vector<std::string> entries(const std::string& name,
                                 const std::string& current) {
  std::vector<std::string> out;
  std::string part;
  size_t i = name.size() >= 2 && name[1] == ':' ? 2 : 0;
  if (i < name.size() && name[i] != '\\' && name[i] != '/' && !current.empty())
    out.push_back(current);
  for (; i <= name.size(); i++) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (part == "..") {
        if (!out.empty()) out.pop_back();
      } else if (!part.empty() && part != ".") {
        out.push_back(part);
      }
      part.clear();
    } else {
      part += name[i];
    }
  }
  return out;
}

void check_lookup(const emu::Dos& dos, const std::string& name,
                  const std::string& current) {
  std::string host;
  if (dos.host_path(name, &host) != 0) return;
  if (name.size() >= 2 && lower(name.substr(0, 2)) == "d:") {
    if (host.compare(0, root().size() + 7, root() + "/given/") != 0)
      fuzz::broken("%s leads to %s, which was given no short name",
                   name.c_str(), host.c_str());
    return;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0)
    fuzz::broken("%s leads to %s, which is not there", name.c_str(),
                 host.c_str());
  if (host.compare(0, root().size(), root()) != 0 ||
      (host.size() > root().size() && host[root().size()] != '/'))
    fuzz::broken("%s leads out of the root to %s", name.c_str(), host.c_str());
  std::string below = host.substr(root().size());
  std::string typed;
  for (const std::string& e : entries(name, current)) typed += "/" + lower(e);
  if (lower(below) != typed)
    fuzz::broken("%s leads to %s", name.c_str(), host.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  uint8_t how = in.u8();
  std::vector<std::string> names, lookups;
  for (int i = how % 8; i > 0 && in.left; i--) names.push_back(in.word());
  lookups = in.words(8);

  emu::Dos dos;
  dos.set_root(root());
  std::string current = how & 8 ? "Sub" : "";
  dos.set_current(current.empty() ? root() : root() + "/" + current);
  check_short_names(dos, names);
  for (const std::string& name : lookups) check_lookup(dos, name, current);
  clear_given();
  return 0;
}
