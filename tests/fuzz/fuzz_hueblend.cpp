// HUEBLEND's picture reader: the input is the file named on its command
// line, the whole program runs on a fresh emulated PC.
#include "tests/fuzz/fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/PIC.TGA";
  fuzz::write_file(path, data, size);
  // The run ends when the reader closes the file (the fades, the key wait
  // and the colour count that follow do not depend on it), at a failure,
  // or at the time limit, which the longest picture (400 rows, each read
  // and drawn in full) stays well inside.
  fuzz::Drive d = {5 * emu::kSecond, 0, true};
  fuzz::run("hueblend", " PIC.TGA", d);
  fuzz::check_unchanged(path, data, size);
  return 0;
}
