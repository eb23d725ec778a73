// What the page's script calls (page.js): start a run, and the views and
// the clock of the last one.
#include <emscripten.h>

#include <memory>
#include <string>
#include <vector>

#include "vgapc/programs/programs.h"
#include "web/command_line.h"
#include "web/font.h"
#include "web/run.h"

extern "C" void web_text(const char* text);

namespace {

std::unique_ptr<web::PageRun> last_run;

const vgapc::Font& page_font() {
  static vgapc::Font font;
  if (!font.loaded) {
    std::string error;
    std::vector<uint8_t> psf(web::kFontPsf, web::kFontPsf + web::kFontPsfSize);
    if (!vgapc::parse_psf(psf, &font, &error))
      web_text(("vgapc: the built-in font: " + error + "\n").c_str());
  }
  return font;
}

}  // namespace

extern "C" {

// Runs `program` (colchart, hueblend, rleview) with the arguments in
// `args`, separated by blanks as on the DOS command line. Returns the exit
// status, or -1 with a message (web_text) if the run cannot start; the
// reason of an emulator's stop goes to the text as well.
EMSCRIPTEN_KEEPALIVE int web_run(const char* program, const char* args) {
  const vgapc::Program* p = vgapc::find_program(program);
  if (!p) {
    web_text((std::string("vgapc: unknown program: ") + program + "\n").c_str());
    return -1;
  }
  std::string tail, error;
  std::vector<std::string> words;
  if (!web::page_command_tail(args, &tail, &error, &words)) {
    web_text(("vgapc: " + error + "\n").c_str());
    return -1;
  }
  last_run.reset(new web::PageRun(*p, page_font()));
  std::string why;
  int status = last_run->run(tail, words, &why);
  if (!why.empty()) web_text(("vgapc: " + why + "\n").c_str());
  return status;
}

// Hands the last run's views to the page (web_views), after the run.
EMSCRIPTEN_KEEPALIVE void web_hand_views() {
  if (last_run) last_run->hand_views();
}

// Virtual time since the start of the current or last run, in seconds.
EMSCRIPTEN_KEEPALIVE double web_virtual_seconds() {
  return last_run ? last_run->virtual_seconds() : 0;
}

}  // extern "C"
