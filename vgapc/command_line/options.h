// The command line of vgapc.
#ifndef VGAPC_COMMAND_LINE_OPTIONS_H
#define VGAPC_COMMAND_LINE_OPTIONS_H

#include <string>
#include <vector>

#include "emu/bios.h"
#include "emu/clock.h"
#include "vgapc/picture/blend.h"
#include "vgapc/prepare/image/image.h"

namespace vgapc {

// --terminal-pictures: graphics screens drawn in the terminal.
enum class TerminalPictures {
  kAuto,  // when standard output is a terminal and no window is open
  kOn,    // whenever no window is open, also into a pipe or file
  kOff,
};

// --png-scale: the pixels of a PNG file of the screen.
enum class PngScale {
  kNone,       // the mode's own pixels (320 x 400, 320 x 200, ...)
  kFourThree,  // each screen pixel as a block, 4:3 as the monitor shows it
};

// The longest --time-limit taken, in seconds (about 32 years).
constexpr double kMaxTimeLimitSeconds = 1e9;

struct Options {
  std::string png;          // --png: the perceived picture
  std::string frames_dir;   // --frames: every graphics frame
  bool force = false;       // --force: replace an earlier run's frames
  std::string report;       // --report: the comparison sheet (PNG)
  std::string report_json;  // --report-json: its figures
  uint64_t max_pixels = kDefaultMaxPixels;  // --max-pixels: 0 for none
  std::string report_source;  // --report-source: the picture to judge by
  bool keys_given = false;  // --keys: without it, Enter comes by itself
  std::string keys;
  BlendKind blend = BlendKind::kLinear;
  emu::Adapter adapter = emu::Adapter::kVga;
  // --time-limit, in virtual time (at most the clock's end) and as asked.
  emu::Time time_limit = 3600 * emu::kSecond;
  double time_limit_seconds = 3600;
  bool time_limit_given = false;  // a live run has none unless given
  bool stats = false;
  bool quiet = false;          // --quiet: no notes before the run
  bool headless = false;       // --headless: never a window
  bool window = false;         // --window: a window, or fail
  bool integer_scale = false;  // --integer-scale: whole multiples of pixels
  double speed = 1;            // --speed: virtual s a wall s; 0 unlimited
  PngScale png_scale = PngScale::kNone;        // --png
  PngScale shot_scale = PngScale::kFourThree;  // F12 (--png-scale sets both)
  TerminalPictures terminal_pictures = TerminalPictures::kAuto;
  bool help = false;
  bool version = false;     // --version
  bool prepare = false;  // vgapc prepare ...: args are the words after it
  std::string program;
  std::vector<std::string> args;
};

// Parses argv; on failure returns false with a one-line reason in *error.
bool parse_options(int argc, char** argv, Options* o, std::string* error);

// The text of --help.
std::string usage_text();

// The line of --version.
std::string version_text();

// A decimal count of seconds ("5", "0.25") as virtual time, exactly.
bool parse_seconds(const std::string& s, emu::Time* t);

// --time-limit's value: a positive number of seconds up to
// kMaxTimeLimitSeconds, in decimals or with an exponent ("90", "2.5",
// "1e6"); virtual time at most the clock's end.
bool parse_time_limit(const std::string& s, emu::Time* t, double* seconds);

// The DOS command tail for the program's arguments: joined by single blanks
// after a leading blank, as DOS hands it over; empty without arguments.
bool build_command_tail(const std::vector<std::string>& args,
                        std::string* tail, std::string* error);

constexpr size_t kMaxTail = 126;  // what the program prefix holds

}  // namespace vgapc

#endif
