// vgapc's command line: any words, through vgapc or a program's link, and
// prepare's own words in a directory of the fuzzer's, with the values the
// options take (seconds, colours) and the command tail for DOS. Each
// refusal gives a reason, on one line unless it quotes a word that holds a
// line break; seconds and colours read back as they are written.
#include <fcntl.h>
#include <inttypes.h>
#include <math.h>
#include <unistd.h>

#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "vgapc/command_line/options.h"
#include "vgapc/prepare/image/image.h"
#include "vgapc/prepare/prepare.h"

namespace {

// Whether a word of the input holds a line break, which a reason may quote.
bool words_break = false;

void check_reason(const std::string& reason, const char* what) {
  if (words_break && !reason.empty()) return;
  fuzz::check_reason(reason, what);
}

const char* const kArgv0[] = {"vgapc",   "/usr/bin/vgapc", "hueblend",
                              "rleview", "build/colchart", "/x/RLEVIEW.COM"};

void check_tail(const std::vector<std::string>& args) {
  std::string tail, error;
  if (!vgapc::build_command_tail(args, &tail, &error)) {
    check_reason(error, "command tail");
    return;
  }
  std::string joined;
  for (const std::string& a : args) joined += " " + a;
  if (tail != joined || tail.size() > vgapc::kMaxTail ||
      tail.find('\r') != std::string::npos)
    fuzz::broken("the command tail \"%s\" is not DOS's", tail.c_str());
}

void check_options(const char* argv0, const std::vector<std::string>& words) {
  std::vector<std::string> store = words;
  std::vector<char*> argv = {const_cast<char*>(argv0)};
  for (std::string& w : store) argv.push_back(&w[0]);
  argv.push_back(nullptr);
  vgapc::Options o;
  std::string error;
  if (!vgapc::parse_options((int)words.size() + 1, argv.data(), &o, &error)) {
    check_reason(error, "options");
    return;
  }
  if (o.prepare &&
      std::vector<std::string>(words.begin() + 1, words.end()) != o.args)
    fuzz::broken("prepare's words are not passed on as they are");
  if (o.time_limit == 0 || !(o.speed >= 0) || std::isinf(o.speed))
    fuzz::broken("a time limit of 0 or a speed of %g was taken", o.speed);
  if (!o.report_json.empty() && o.report.empty() && !o.help && !o.version)
    fuzz::broken("--report-json was taken without --report");
  check_tail(o.args);
}

void check_seconds(const std::string& s) {
  emu::Time t;
  if (!vgapc::parse_seconds(s, &t)) return;
  char again[48];
  snprintf(again, sizeof again, "%" PRIu64 ".%012" PRIu64,
           (uint64_t)(t / emu::kSecond), (uint64_t)(t % emu::kSecond));
  emu::Time back;
  if (!vgapc::parse_seconds(again, &back) || back != t)
    fuzz::broken("\"%s\" reads as %s s, which does not read back", s.c_str(),
                 again);
}

void check_colour(const std::string& s) {
  uint8_t rgb[3];
  if (!vgapc::parse_colour(s, rgb)) return;
  char hex[8], decimal[12];
  snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  snprintf(decimal, sizeof decimal, "%d,%d,%d", rgb[0], rgb[1], rgb[2]);
  for (const char* form : {hex, decimal}) {
    uint8_t back[3];
    if (!vgapc::parse_colour(form, back) || back[0] != rgb[0] ||
        back[1] != rgb[1] || back[2] != rgb[2])
      fuzz::broken("the colour \"%s\" does not read back as %s", s.c_str(),
                   form);
  }
}

// prepare's words, in the scratch directory and without a slash, so that
// no name reaches a file of anyone else's. Without the image module nothing
// is read or written: a command line that parses fails for the want of it.
void check_prepare(std::vector<std::string> words) {
  for (std::string& w : words)
    for (char& c : w)
      if (c == '/') c = '_';
  static const int here = open(".", O_RDONLY | O_DIRECTORY);
  if (here < 0 || chdir(fuzz::scratch_dir().c_str()) != 0) abort();
  std::string error;
  vgapc::PrepareResult r = vgapc::prepare_command(words, &error);
  if (fchdir(here) != 0) abort();
  if (r == vgapc::PrepareResult::kDone)
    fuzz::broken("prepare succeeded without its image module");
  if (r != vgapc::PrepareResult::kHelp) check_reason(error, "prepare");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string why;
  if (vgapc::image_module(&why)) {
    fprintf(stderr, "fuzz_options: the image module must not load here\n");
    abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  uint8_t how = in.u8();
  std::vector<std::string> words = in.words(32);
  words_break = false;
  for (const std::string& w : words)
    words_break |= w.find('\n') != std::string::npos;
  check_options(kArgv0[how % 6], words);
  check_prepare(words);
  for (const std::string& w : words) {
    check_seconds(w);
    check_colour(w);
  }
  return 0;
}
