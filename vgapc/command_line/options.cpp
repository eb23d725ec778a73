#include "vgapc/command_line/options.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "vgapc/command_line/key_script.h"
#include "vgapc/live/pacer.h"
#include "vgapc/programs/programs.h"

#ifndef VGAPC_VERSION
#define VGAPC_VERSION "(a build without its version)"
#endif

namespace vgapc {

namespace {

// "--name=value" or "--name value": the value, or false if it is missing.
bool take_value(int argc, char** argv, int* i, const char* name,
                std::string* value, std::string* error) {
  const char* arg = argv[*i];
  size_t n = strlen(name);
  if (arg[n] == '=') {
    *value = arg + n + 1;
    return true;
  }
  if (*i + 1 >= argc) {
    *error = std::string("option ") + name + " needs a value";
    return false;
  }
  *value = argv[++*i];
  return true;
}

// The option name of argv[i] without any "=value".
std::string option_name(const char* arg) {
  const char* eq = strchr(arg, '=');
  return eq ? std::string(arg, eq - arg) : std::string(arg);
}

bool parse_blend(const std::string& v, BlendKind* b) {
  if (v == "linear") *b = BlendKind::kLinear;
  else if (v == "mean") *b = BlendKind::kMean;
  else return false;
  return true;
}

bool parse_adapter(const std::string& v, emu::Adapter* a) {
  if (v == "vga") *a = emu::Adapter::kVga;
  else if (v == "ega") *a = emu::Adapter::kEga;
  else if (v == "cga") *a = emu::Adapter::kCga;
  else if (v == "mda") *a = emu::Adapter::kMda;
  else return false;
  return true;
}

bool parse_terminal_pictures(const std::string& v, TerminalPictures* t) {
  if (v == "auto") *t = TerminalPictures::kAuto;
  else if (v == "on") *t = TerminalPictures::kOn;
  else if (v == "off") *t = TerminalPictures::kOff;
  else return false;
  return true;
}

bool parse_png_scale(const std::string& v, PngScale* s) {
  if (v == "none") *s = PngScale::kNone;
  else if (v == "4:3") *s = PngScale::kFourThree;
  else return false;
  return true;
}

}  // namespace

bool parse_time_limit(const std::string& s, emu::Time* t, double* seconds) {
  // Digits, a point and an exponent; no sign, "inf", "nan" or hex.
  size_t i = 0, digits = 0;
  while (i < s.size() && isdigit((unsigned char)s[i])) i++, digits++;
  if (i < s.size() && s[i] == '.')
    for (i++; i < s.size() && isdigit((unsigned char)s[i]); i++) digits++;
  if (!digits) return false;
  bool exponent = i < s.size() && (s[i] == 'e' || s[i] == 'E');
  if (exponent) {
    i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    size_t from = i;
    while (i < s.size() && isdigit((unsigned char)s[i])) i++;
    if (i == from) return false;
  }
  if (i != s.size()) return false;
  double v = strtod(s.c_str(), nullptr);
  if (!(v > 0) || v > kMaxTimeLimitSeconds) return false;
  *seconds = v;
  // Plain decimals exactly; beyond the clock's reach the clock's end.
  emu::Time exact;
  if (!exponent && parse_seconds(s, &exact) && exact < kClockEnd)
    *t = exact;
  else if (v * (double)emu::kSecond >= (double)kClockEnd)
    *t = kClockEnd;
  else
    *t = (emu::Time)(v * (double)emu::kSecond);
  if (*t == 0) *t = 1;  // below a picosecond: the shortest there is
  return true;
}

bool parse_seconds(const std::string& s, emu::Time* t) {
  size_t i = 0;
  unsigned __int128 whole = 0;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
    whole = whole * 10 + (unsigned)(s[i] - '0');
    if (whole > emu::kNever / emu::kSecond) return false;
    digits = true;
  }
  emu::Time frac = 0, unit = emu::kSecond;
  if (i < s.size() && s[i] == '.') {
    for (i++; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
      unit /= 10;  // digits below a picosecond do not count
      frac += (emu::Time)(s[i] - '0') * unit;
      digits = true;
    }
  }
  if (!digits || i != s.size()) return false;
  unsigned __int128 total = whole * emu::kSecond + frac;
  if (total >= emu::kNever) return false;
  *t = (emu::Time)total;
  return true;
}

bool build_command_tail(const std::vector<std::string>& args,
                        std::string* tail, std::string* error) {
  std::string t;
  for (const std::string& a : args) t += " " + a;
  if (t.size() > kMaxTail) {
    *error = "the arguments make a command tail of " +
             std::to_string(t.size()) + " characters; DOS takes at most " +
             std::to_string(kMaxTail);
    return false;
  }
  // A carriage return ends the tail in the program prefix.
  if (t.find('\r') != std::string::npos) {
    *error = "an argument holds a carriage return, which DOS cannot pass on";
    return false;
  }
  *tail = t;
  return true;
}

bool parse_options(int argc, char** argv, Options* o, std::string* error) {
  // Started through a link named after a program: vgapc's options come
  // first (each begins with "--"), and the rest is the program's command
  // line, so that "-x" or "/x" reach it as on DOS.
  bool link = false;
  if (argc > 0) {
    const char* base = strrchr(argv[0], '/');
    base = base ? base + 1 : argv[0];
    if (strcmp(base, "vgapc") != 0 && find_program(base)) {
      o->program = base;
      link = true;
    }
  }
  // Through a link, "prepare" is the program's first argument.
  if (!link && argc > 1 && strcmp(argv[1], "prepare") == 0) {
    o->prepare = true;
    for (int i = 2; i < argc; i++) o->args.push_back(argv[i]);
    return true;
  }
  int i = 1;
  for (; i < argc; i++) {
    const char* arg = argv[i];
    if (strcmp(arg, "--") == 0) {
      i++;
      break;
    }
    if (link ? strncmp(arg, "--", 2) != 0 : arg[0] != '-' || arg[1] == 0)
      break;  // the program's name, or through a link its first argument
    std::string name = option_name(arg);
    std::string v;
    bool flag = name == "--help" || name == "-h" || name == "--stats" ||
                name == "--quiet" || name == "--headless" ||
                name == "--window" || name == "--integer-scale" ||
                name == "--version" || name == "-V" || name == "--force";
    if (flag && name.size() != strlen(arg)) {
      *error = "option " + name + " takes no value";
      return false;
    }
    if (name == "--help" || name == "-h") {
      o->help = true;
    } else if (name == "--version" || name == "-V") {
      o->version = true;
    } else if (name == "--stats") {
      o->stats = true;
    } else if (name == "--quiet") {
      o->quiet = true;
    } else if (name == "--headless") {
      o->headless = true;
    } else if (name == "--window") {
      o->window = true;
    } else if (name == "--integer-scale") {
      o->integer_scale = true;
    } else if (name == "--force") {
      o->force = true;
    } else if (name == "--png") {
      if (!take_value(argc, argv, &i, "--png", &o->png, error)) return false;
      if (o->png.empty()) {
        *error = "option --png needs a file name";
        return false;
      }
    } else if (name == "--frames") {
      if (!take_value(argc, argv, &i, "--frames", &o->frames_dir, error))
        return false;
      if (o->frames_dir.empty()) {
        *error = "option --frames needs a directory";
        return false;
      }
    } else if (name == "--report" || name == "--report-json" ||
               name == "--report-source") {
      std::string* file = name == "--report"        ? &o->report
                          : name == "--report-json" ? &o->report_json
                                                    : &o->report_source;
      if (!take_value(argc, argv, &i, name.c_str(), file, error))
        return false;
      if (file->empty()) {
        *error = "option " + name + " needs a file name";
        return false;
      }
    } else if (name == "--keys") {
      if (!take_value(argc, argv, &i, "--keys", &o->keys, error)) return false;
      o->keys_given = true;
    } else if (name == "--blend") {
      if (!take_value(argc, argv, &i, "--blend", &v, error)) return false;
      if (!parse_blend(v, &o->blend)) {
        *error = "--blend takes mean or linear, not \"" + v + "\"";
        return false;
      }
    } else if (name == "--adapter") {
      if (!take_value(argc, argv, &i, "--adapter", &v, error)) return false;
      if (!parse_adapter(v, &o->adapter)) {
        *error = "--adapter takes vga, ega, cga or mda, not \"" + v + "\"";
        return false;
      }
    } else if (name == "--speed") {
      if (!take_value(argc, argv, &i, "--speed", &v, error)) return false;
      if (!parse_speed(v.c_str(), &o->speed)) {
        *error = "--speed takes a factor above 0 (1 is real time) or max, "
                 "not \"" + v + "\"";
        return false;
      }
    } else if (name == "--terminal-pictures") {
      if (!take_value(argc, argv, &i, "--terminal-pictures", &v, error))
        return false;
      if (!parse_terminal_pictures(v, &o->terminal_pictures)) {
        *error = "--terminal-pictures takes auto, on or off, not \"" + v +
                 "\"";
        return false;
      }
    } else if (name == "--max-pixels") {
      if (!take_value(argc, argv, &i, "--max-pixels", &v, error)) return false;
      if (!parse_max_pixels(v, &o->max_pixels)) {
        *error = "--max-pixels takes a count of pixels, 0 for no limit, "
                 "not \"" + v + "\"";
        return false;
      }
    } else if (name == "--time-limit") {
      if (!take_value(argc, argv, &i, "--time-limit", &v, error)) return false;
      if (!parse_time_limit(v, &o->time_limit, &o->time_limit_seconds)) {
        *error = "--time-limit takes a number of seconds above 0 and at most "
                 "1e9 (about 32 years), not \"" + v + "\"";
        return false;
      }
      o->time_limit_given = true;
    } else if (name == "--png-scale") {
      if (!take_value(argc, argv, &i, "--png-scale", &v, error)) return false;
      if (!parse_png_scale(v, &o->png_scale)) {
        *error = "--png-scale takes none or 4:3, not \"" + v + "\"";
        return false;
      }
      o->shot_scale = o->png_scale;
    } else {
      *error = "unknown option " + name;
      return false;
    }
  }
  if (o->help || o->version) return true;
  if (o->headless && o->window) {
    *error = "--headless and --window exclude each other";
    return false;
  }
  if (!o->report_json.empty() && o->report.empty()) {
    *error = "--report-json goes with --report";
    return false;
  }
  if (!o->report_source.empty() && o->report.empty()) {
    *error = "--report-source goes with --report";
    return false;
  }
  if (!link) {
    if (i >= argc) {
      *error = "no program given";
      return false;
    }
    o->program = argv[i++];
  }
  for (; i < argc; i++) o->args.push_back(argv[i]);
  return true;
}

std::string version_text() {
  return std::string("vgapc ") + VGAPC_VERSION + "\n";
}

std::string usage_text() {
  std::string names;
  for (const Program& p : programs()) names += std::string(" ") + p.name;
  return
      "Usage: vgapc [OPTIONS] PROGRAM [ARGUMENTS...]\n"
      "  or:  vgapc prepare [--fill] [--flip] [--background COLOUR]\n"
      "                     [--halftone METHOD] [--flicker WEIGHT]\n"
      "                     [--max-pixels N] [--force] PROGRAM INPUT OUTPUT.TGA\n"
      "  or:  hueblend|rleview|colchart [OPTIONS] [--] [ARGUMENTS...]\n"
      "\n"
      "Runs one of the DOS programs built into vgapc on an emulated PC with a\n"
      "VGA. ARGUMENTS become the program's DOS command tail. The text screen\n"
      "goes to standard output.\n"
      "\n"
      "prepare makes a picture of any format (JPEG, PNG, GIF, TIFF, WebP,\n"
      "BMP, TGA, ...) into the TGA file that PROGRAM (hueblend or rleview)\n"
      "shows as intended: turned as its orientation tag says, fitted to the\n"
      "program's 4:3 screen with its proportions kept and centred on black,\n"
      "resampled in linear light, and halftoned to the colours the program's\n"
      "pairs show. hueblend gets 24-bit uncompressed, top row first, 320 x 400\n"
      "(with --halftone none 640 x 400, or 320 columns or 200 rows for a\n"
      "smaller picture); rleview 24-bit run-length, bottom row first, 319 x 199.\n"
      "  --fill              fill the whole screen, cropping the picture\n"
      "  --background COLOUR\n"
      "                      under transparent parts of the picture (default\n"
      "                      black; the bars around it stay black): a name,\n"
      "                      #RRGGBB or R,G,B\n"
      "  --flip              turn the picture over, top to bottom (for a TGA\n"
      "                      that ImageMagick 6 wrote: rows top first under a\n"
      "                      bottom-first label)\n"
      "  --force             write OUTPUT even under another format's name\n"
      "                      (.png, .jpg, ...)\n"
      "  --max-pixels N      refuse a picture of more than N pixels (default\n"
      "                      100000000; 0 for no limit)\n"
      "  --halftone METHOD   eye (default): searched against a model of the\n"
      "                      eye's blur; diffusion: Floyd-Steinberg over the\n"
      "                      pair colours; nearest: each pixel's nearest pair\n"
      "                      colour; none: the program's own rounding\n"
      "  --flicker WEIGHT    with eye, the cost of a visibly flickering pixel\n"
      "                      (default 0): more trades colour for less flicker\n"
      "OUTPUT is never INPUT, a device or other special file, or read-only;\n"
      "a link is written through to its file.\n"
      "\n"
      "Programs:" + names + "\n"
      "  by name, in any case, with or without .COM or .EXE; a path to the DOS\n"
      "  program (build/dos/COLCHART.COM) runs the built-in program of that\n"
      "  name. Other DOS programs do not run: vgapc emulates the PC's devices\n"
      "  and services for these programs, not an x86 processor.\n"
      "Through the links named after the programs, vgapc's options come\n"
      "first (each begins with --); the first other argument, or --, ends them.\n"
      "\n"
      "Before a run of hueblend or rleview, vgapc checks the picture named:\n"
      "when the program will not show it as intended, it says why on\n"
      "standard error, with the prepare command that fixes it.\n"
      "An argument naming a file whose name DOS cannot hold (a blank, a\n"
      "character beyond ASCII, over 79 characters) reaches the program under\n"
      "a short name such as D:\\PHOTO~1.TGA, also said on standard error.\n"
      "\n"
      "Options:\n"
      "  --png FILE          write the perceived picture: the mean light of\n"
      "                      the last two graphics frames, taken when the\n"
      "                      program reads a key in a graphics mode (the last\n"
      "                      time wins), or at the end if it never did\n"
      "  --blend linear|mean\n"
      "                      how the two frames mix: linear (default) averages\n"
      "                      in linear light, mean averages the sRGB values\n"
      "  --png-scale none|4:3\n"
      "                      the pixels of --png and F12 files: none, the\n"
      "                      mode's own (default for --png), or 4:3, each\n"
      "                      screen pixel as a block of a 640 x 480 picture,\n"
      "                      as the monitor shows it (default for F12)\n"
      "  --frames DIR        write every graphics frame as DIR/frame_NNNNN.png\n"
      "                      (DIR is made if missing; one that holds frames\n"
      "                      of an earlier run is refused)\n"
      "  --force             with --frames, remove an earlier run's frames\n"
      "  --report SHEET.png  after the run, a sheet that sets the picture file\n"
      "                      the program read beside the perceived picture,\n"
      "                      a 256-colour rendering of it and the flicker,\n"
      "                      with colour-difference figures (HUEBLEND and\n"
      "                      RLEVIEW)\n"
      "  --report-json FILE  the sheet's figures as one JSON object\n"
      "  --max-pixels N      the most pixels a picture the sheet shows may\n"
      "                      have (default 100000000; 0 for no limit)\n"
      "  --report-source PICTURE\n"
      "                      judge the screen against PICTURE (any format),\n"
      "                      fitted as prepare fits it, instead of the file\n"
      "                      the program read: a prepared file against the\n"
      "                      photo it came from\n"
      "  --keys LIST         type these keys (see below) instead of pressing\n"
      "                      Enter by itself once the screen stands still\n"
      "  --time-limit SECS   stop after this much virtual time: any number of\n"
      "                      seconds above 0 up to 1e9 (default 3600 when\n"
      "                      nobody watches; a run in the window or the\n"
      "                      terminal has no limit unless one is given)\n"
      "  --adapter vga|ega|cga|mda\n"
      "                      the display adapter that the BIOS reports\n"
      "  --stats             report virtual and wall time on standard error\n"
      "  --quiet             no notes before the run (the picture's form,\n"
      "                      the short names)\n"
      "  --window            show the screen in a window at real-time pace\n"
      "                      (the default when started from a terminal on a\n"
      "                      display without --png or --frames)\n"
      "  --headless          no window, even with a display\n"
      "  --integer-scale     scale the window's picture to a whole multiple of\n"
      "                      a 4:3 size (320 x 240 for the 320-column screens)\n"
      "  --speed FACTOR|max  pace of the window and the terminal: FACTOR times\n"
      "                      real time (default 1), or max, as fast as the host\n"
      "                      can; the run's frames and exit code are the same\n"
      "                      at any speed\n"
      "  --terminal-pictures auto|on|off\n"
      "                      draw graphics screens in the terminal (auto: when\n"
      "                      standard output is a terminal and no window is\n"
      "                      open; sixel, kitty, iTerm2 or coloured blocks)\n"
      "  -h, --help          show this text\n"
      "  -V, --version       show vgapc's version\n"
      "\n"
      "In the window, F10 turns fast-forward (unlimited speed) on and off,\n"
      "F11 switches between the perceived picture and the raw frames, F12\n"
      "writes both as vgapc_NNNN_perceived.png and vgapc_NNNN_raw.png (640 x\n"
      "480, see --png-scale; their full path in the title and on standard\n"
      "error) and Alt+Enter toggles fullscreen; the program sees none of\n"
      "them. Closing the window ends the program as Ctrl-Break does. Started\n"
      "from a terminal, vgapc takes keys from it too (Ctrl-C as Ctrl-Break);\n"
      "what is left unread there at the end is discarded. Pictures in the\n"
      "terminal are drawn as the screen changes, with a status line; F10\n"
      "turns fast-forward on and off there too, and Esc, q or Ctrl-C on a\n"
      "picture reach the program and hurry the run at full speed to its next\n"
      "text screen (or until the screen stands still), so that a fade-out\n"
      "keeps nobody waiting.\n"
      "\n"
      "Keys: items separated by commas. An item is a key name, or text typed\n"
      "character by character (printable ASCII). Key names (case ignored):\n"
      "  Enter Esc Space Tab Backspace F1..F12 Up Down Left Right Home End\n"
      "  PgUp PgDn Ins Del Ctrl-C Ctrl-Break, and Return Ret Escape Spacebar\n"
      "  Insert Delete PageUp PageDown PgDown Ctrl+C Ctrl+Break\n"
      "A backslash escapes a comma, a backslash or an @. An item that is a\n"
      "key name is that key; to type such a word, split it (E,nd). An item\n"
      "that is nearly a key name (F13, Retrun, Ecs) is typed as text with a\n"
      "note naming the key; split it into single characters (F,1,3) to type\n"
      "it on purpose without the note.\n"
      "Each key is struck when the program waits for one, or when it tests\n"
      "for one while its screen has stood still for a second, so that no key\n"
      "is thrown away by a program that empties the buffer before it waits.\n"
      "@SECS:ITEM strikes the item at that virtual time instead (text: one\n"
      "character every 20 ms from then); timed items must come in time order\n"
      "and before the time limit.\n"
      "When the list is used up, Enter comes by itself as without --keys (or\n"
      "the keyboard of the window or terminal takes over); an empty list\n"
      "means no key at all.\n"
      "Example: vgapc --keys 'PIC.TGA,Enter,@30:Esc' rleview types PIC.TGA\n"
      "and Enter at RLEVIEW's prompt, Esc at 30 s starts the picture, and the\n"
      "automatic Enter ends it; exit status 0.\n"
      "\n"
      "Exit status: the program's exit code; 1 if an output file could not\n"
      "be written (for prepare: if the picture could not be read or written);\n"
      "64 for a bad command line; before any work, an output refused: 65 it\n"
      "is the input, 66 not a regular file, 67 read-only, 68 (prepare) named\n"
      "as another picture format, 69 (--frames) an earlier run's frames;\n"
      "124 when the time limit is reached; 125 when the program waits for a\n"
      "key that never comes; 126 when the program passes control to an\n"
      "address where no code lives.\n"
      "After a run-time error the program's own line stays on standard\n"
      "output, and vgapc says on standard error what the error means.\n";
}

}  // namespace vgapc
