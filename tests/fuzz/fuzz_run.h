// One program run on a freshly powered emulated PC, for the fuzz targets:
// the input is the picture file, DOS sees only a private scratch directory,
// the text screen goes nowhere and virtual time is bounded, so every input
// costs a bounded amount of work however the program takes it.
#ifndef TESTS_FUZZ_FUZZ_RUN_H
#define TESTS_FUZZ_FUZZ_RUN_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "emu/machine.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "vgapc/programs/programs.h"

namespace fuzz {

// The programs only ever read the picture file: it must be as it was.
inline void check_unchanged(const std::string& path, const uint8_t* data,
                            size_t size) {
  FILE* f = fopen(path.c_str(), "rb");
  std::string now;
  char buf[4096];
  for (size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;)
    now.append(buf, n);
  if (f) fclose(f);
  if (!f || now.size() != size || (size && memcmp(now.data(), data, size))) {
    fprintf(stderr, "the picture file was changed by the run\n");
    abort();
  }
}

inline bool verbose() {
  static const bool on = getenv("VGAPC_FUZZ_VERBOSE") != nullptr;
  return on;
}

inline void report(const emu::Machine& m, const emu::RunResult& r) {
  static const char* const kStops[] = {"exit", "time limit", "key starved",
                                       "bad address"};
  fprintf(stderr, "\n[%s, exit code %d, %.3f s virtual]\n",
          kStops[(int)r.stop], r.exit_code, (double)m.now() / emu::kSecond);
}

// How a run is driven.
struct Drive {
  emu::Time limit;
  int enter_keys;  // Enters struck one every typing gap from the start
};

// Powers `m` on with DOS in the scratch directory, no pixels (nobody looks
// at the frames) and the text screen going nowhere.
inline void power_on(emu::Machine& m) {
  m.power_on();
  m.dos.set_root(scratch_dir());
  m.dos.set_current(scratch_dir());
  m.vga.set_pixels(emu::Pixels::kNever);
  // VGAPC_FUZZ_VERBOSE=1 shows each run's text and how it ended, to see
  // what an input does (run the target on that one file).
  m.mirror.set_sink([](const std::string& text) {
    if (verbose()) fwrite(text.data(), 1, text.size(), stderr);
  });
}

// One machine for every input, powered on afresh for each: as good as a
// new one, without allocating its memory again.
inline emu::Machine& machine() {
  static emu::Machine* m = new emu::Machine;
  return *m;
}

// Runs `program` with `tail` as its command tail on a freshly powered
// machine, with every module of the program as loading leaves it.
inline emu::RunResult run(const char* program, const char* tail,
                          const Drive& d) {
  const vgapc::Program* p = vgapc::find_program(program);
  if (!p) abort();
  emu::Machine* m = &machine();
  m->keys = emu::KeyInput();  // no key left over from the input before
  power_on(*m);
  m->set_time_limit(d.limit);
  for (int i = 0; i < d.enter_keys; i++) {
    emu::Key k;
    k.code = 0x1C0D;
    k.timed = true;
    k.at = i * emu::kTypingGap;
    m->keys.push(k);
  }
  p->reset();
  emu::RunResult r = emu::run_program(*m, p->entry, tail);
  if (verbose()) report(*m, r);
  return r;
}

}  // namespace fuzz

#endif
