// A scratch directory of the fuzzer's own, for the targets that need files.
#ifndef TESTS_FUZZ_FUZZ_SCRATCH_H
#define TESTS_FUZZ_FUZZ_SCRATCH_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzz {

// A directory of the fuzzer's own (for the programs: C:\ and current), gone
// again at exit. On tmpfs where there is one: every input is written there.
inline std::string scratch;

inline void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
}

inline const std::string& scratch_dir() {
  static const std::string dir = [] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string t = std::string(base) + "/vgapc_fuzz_XXXXXX";
    if (!mkdtemp(&t[0])) {
      perror("mkdtemp");
      abort();
    }
    scratch = t;
    atexit(remove_scratch);
    return t;
  }();
  return dir;
}

inline void write_file(const std::string& path, const uint8_t* data,
                       size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path.c_str());
    abort();
  }
}

}  // namespace fuzz

#endif
