// HUEBLEND's picture reader on the two-field screen. Before the first
// input, and again now and then so that virtual time stays small, an
// emulated PC is powered on and HUEBLEND's set-up runs on it as the
// program's start does: the timer is timed to the display, the two-field
// mode is on and the palette black. Every input is then one run of the
// reader with the fields swapping from the timer interrupt. Nothing that an
// input leaves behind steers the next: the reader's path through a file
// depends on the file alone. The set-up is the same for every input, so
// running it once makes each input several times cheaper.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"
#include "tests/fuzz/fuzz_run.h"

namespace {

void set_up() {
  fieldvga::field_mode_on();
  fieldvga::set_brightness(0);
}

// A run loads the program afresh, so its interrupt handler is given its
// place again; the rest of what the set-up left stays as it was.
void read_picture() {
  pc::FarAddr tick = pc::handler_address(fieldvga::field_tick);
  pc::cli();
  pc::pokew(0, 8 * 4, pc::far_off(tick));
  pc::pokew(0, 8 * 4 + 2, pc::far_seg(tick));
  pc::sti();
  hueblend::state = hueblend::State();
  hueblend::load_image("PIC.TGA");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/PIC.TGA";
  static emu::Machine* m = nullptr;
  if (!m || m->now() > 100000 * emu::kSecond) {
    if (!m) m = new emu::Machine;
    fuzz::power_on(*m);
    m->set_time_limit(5 * emu::kSecond);
    vgapc::find_program("hueblend")->reset();
    if (emu::run_program(*m, set_up, "").stop != emu::Stop::kExit) abort();
  }
  fuzz::write_file(path, data, size);
  // 400 rows read and drawn in full take about half a second.
  m->set_time_limit(m->now() + 5 * emu::kSecond);
  emu::run_program(*m, read_picture, "");
  fuzz::check_unchanged(path, data, size);
  return 0;
}
