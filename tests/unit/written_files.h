// What the tests of written files look at: a file's bytes and the names in
// a directory.
#ifndef TESTS_UNIT_WRITTEN_FILES_H
#define TESTS_UNIT_WRITTEN_FILES_H

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);  // temporaries too
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

#endif
