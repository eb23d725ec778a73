#include "vgapc/programs/programs.h"

#include <string.h>
#include <strings.h>

#include "colchart/colchart.h"
#include "dualpage/dualpage.h"
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"
#include "rleview/rleview.h"
#include "runtime/conio.h"
#include "runtime/crt.h"
#include "runtime/cstart.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/system.h"

namespace vgapc {

namespace {

void reset_colchart() {
  rt::state = rt::State();
  crt::state = crt::State();
  dualpage::state = dualpage::State();
  colchart::state = colchart::State();
}

void reset_rleview() {
  rt::state = rt::State();
  rt::heap = rt::HeapState();
  rt::files = rt::FileState();
  crt::state = crt::State();
  dualpage::state = dualpage::State();
  rleview::state = rleview::State();
}

void reset_hueblend() {
  cstart::state = cstart::State();
  conio::state = conio::State();
  hueblend::state = hueblend::State();
  fieldvga::state = fieldvga::State();
}

// The run time leaves the failing step's address only on an error stop.
int run_time_error() { return rt::state.ErrorAddr ? rt::state.ExitCode : 0; }

int no_run_time() { return 0; }

bool ends_with(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

}  // namespace

const std::vector<Program>& programs() {
  static const std::vector<Program> table = {
      {"colchart", colchart::Main, reset_colchart, run_time_error},
      {"hueblend", hueblend::start, reset_hueblend, no_run_time},
      {"rleview", rleview::Main, reset_rleview, run_time_error},
  };
  return table;
}

const Program* find_program(const std::string& name) {
  // A path to the DOS program (.../COLCHART.COM) names the built-in one.
  size_t slash = name.find_last_of("/\\");
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (ends_with(base, ".com") || ends_with(base, ".exe"))
    base.resize(base.size() - 4);
  for (const Program& p : programs())
    if (strcasecmp(base.c_str(), p.name) == 0) return &p;
  return nullptr;
}

}  // namespace vgapc
