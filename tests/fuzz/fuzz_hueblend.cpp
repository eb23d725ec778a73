// HUEBLEND's picture reader on the two-field screen. Before the first
// input, and again now and then so that virtual time stays small, an
// emulated PC is powered on and HUEBLEND's set-up runs on it as the
// program's start does: the timer is timed to the display, the two-field
// mode is on and the palette black. Every input is then one run of the
// reader with the fields swapping from the timer interrupt. Nothing that an
// input leaves behind steers the next: the reader's path through a file
// depends on the file alone. The set-up is the same for every input, so
// running it once makes each input several times cheaper.
//
// The reader draws every row of the screen that the header asks for,
// whether or not the file has the bytes; a read at the end of the file
// delivers nothing and leaves the buffer as the last read left it. A run
// therefore ends at the hundredth read that delivers nothing, some rows
// past the end of any file: the rows after it would be drawn from the same
// bytes as those before. (The tests draw whole pictures of every size to
// their last row under the sanitizers.)
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"
#include "tests/fuzz/fuzz_run.h"

namespace {

constexpr int kEmptyReads = 100;
int empty_reads = 0;

// INT 21h as the reader sees it: DOS, counting the reads that deliver
// nothing.
pc::FarAddr dos_hook(pc::Regs& r) {
  if (r.ah != 0x3F) return emu::rom::kInt21;  // on with the frame untouched
  emu::current->dos.int21(*emu::current, r);
  if (!r.carry && r.ax == 0 && ++empty_reads >= kEmptyReads)
    emu::current->stop(emu::Stop::kExit, 0);
  return 0;
}

void set_up() {
  fieldvga::field_mode_on();
  fieldvga::set_brightness(0);
}

// A run loads the program afresh, so its interrupt handler is given its
// place again; the rest of what the set-up left stays as it was.
void read_picture() {
  emu::current->set_vector(0x08, pc::handler_address(fieldvga::field_tick));
  emu::current->set_vector(0x21, pc::handler_address(dos_hook));
  empty_reads = 0;
  hueblend::state = hueblend::State();
  hueblend::load_image("PIC.TGA");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/PIC.TGA";
  static bool ready = false;
  emu::Machine& m = fuzz::machine();
  if (!ready || m.now() > 100000 * emu::kSecond) {
    fuzz::power_on(m);
    m.set_time_limit(5 * emu::kSecond);
    vgapc::find_program("hueblend")->reset();
    if (emu::run_program(m, set_up, "").stop != emu::Stop::kExit) abort();
    ready = true;
  }
  fuzz::write_file(path, data, size);
  // 400 rows read and drawn in full take about half a second.
  m.set_time_limit(m.now() + 5 * emu::kSecond);
  emu::run_program(m, read_picture, "");
  fuzz::check_unchanged(path, data, size);
  return 0;
}
