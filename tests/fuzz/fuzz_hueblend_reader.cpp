// HUEBLEND's picture reader alone (load_image), for long runs: the whole
// program spends most of a run timing the interval timer to the display
// before it opens the file, the same work for every input. Here one
// emulated PC is powered on for many inputs and each input is one reader
// run on a freshly loaded program: the reader's path through a file does
// not depend on what earlier inputs left in display memory.
#include "hueblend/hueblend.h"
#include "tests/fuzz/fuzz_run.h"

namespace {

void read_picture() { hueblend::load_image("PIC.TGA"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/PIC.TGA";
  static emu::Machine* m = nullptr;
  static const vgapc::Program* program = vgapc::find_program("hueblend");
  // Powered on afresh now and then, so that virtual time stays small.
  if (!m || m->now() > 100000 * emu::kSecond) {
    if (!m) m = new emu::Machine;
    m->power_on();
    m->dos.set_root(fuzz::scratch_dir());
    m->dos.set_current(fuzz::scratch_dir());
    m->vga.set_pixels_on_demand(true);
    m->mirror.set_sink([](const std::string&) {});
  }
  fuzz::write_file(path, data, size);
  // 400 rows read and drawn in full take about half a second.
  m->set_time_limit(m->now() + 5 * emu::kSecond);
  program->reset();
  emu::run_program(*m, read_picture, "");
  fuzz::check_unchanged(path, data, size);
  return 0;
}
