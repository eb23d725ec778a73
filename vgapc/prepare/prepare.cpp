/*
 * Turns one picture into a TGA file for a viewer, from the command line to the closing message.
 * The arguments become a Request, which the later steps only read. Outputs that must not be
 * written are refused before the image module is loaded; then the source is decoded, placed,
 * halftoned and written to a temporary file that is read back before it takes the output's name.
 * The Layout is filled in during decoding, so halftoning and the message can use it only once that
 * has succeeded.
 */
#include "vgapc/prepare/prepare.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "vgapc/paths/output_file.h"
#include "vgapc/paths/shell_word.h"
#include "vgapc/prepare/fit.h"
#include "vgapc/prepare/halftone/halftone_progress.h"
#include "vgapc/prepare/image/image.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

namespace {

// The initial values are what applies when the command line leaves an option out. parse writes
// over them in the order of the words, so a repeated option keeps its last value.
struct Request {
  Viewer viewer = Viewer::kHueblend;
  std::string input, output;
  FitMode mode = FitMode::kLetterbox;
  uint8_t background[3] = {0, 0, 0};
  bool flip = false;   // --flip: the picture turned over, top to bottom
  bool force = false;  // --force: an output named as another format's
  uint64_t max_pixels = kDefaultMaxPixels;
  HalftoneOptions halftone;
};

PrepareResult usage(std::string* error, const std::string& why) {
  *error = why;
  return PrepareResult::kUsage;
}

PrepareResult failed(std::string* error, const std::string& why) {
  *error = why;
  return PrepareResult::kFailed;
}

// The result is the same kFailed as for other failures, so the kind of refusal reaches the caller
// through *exit_code, which may be null. usage and failed leave that code untouched.
PrepareResult refused(std::string* error, int* exit_code, const Refusal& r) {
  *error = r.words;
  if (exit_code) *exit_code = r.exit_code;
  return PrepareResult::kFailed;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool parse_hex(const std::string& s, uint8_t rgb[3]) {
  size_t n = s.size();
  if (n != 3 && n != 6) return false;
  int d[6];
  for (size_t i = 0; i < n; i++)
    if ((d[i] = hex_digit(s[i])) < 0) return false;
  // A single digit stands for itself doubled, which is d * 17: 3 gives 51, or hex 33, so 369 and
  // 336699 are the same colour. Nothing is stored until all digits have passed.
  for (int c = 0; c < 3; c++)
    rgb[c] = (uint8_t)(n == 3 ? d[c] * 17 : d[2 * c] * 16 + d[2 * c + 1]);
  return true;
}

bool parse_decimal(const std::string& s, uint8_t rgb[3]) {
  int c = 0;
  long v = -1;
  // Runs one step past the last character, so that the end of the string closes the last number
  // just as a comma closes the others. v is -1 while no digit has been seen, which refuses an
  // empty field as in 1,,2.
  for (size_t i = 0; i <= s.size(); i++) {
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = (v < 0 ? 0 : v) * 10 + (s[i] - '0');
      // Checked after each digit, so v stays below 2560 however long the string is.
      if (v > 255) return false;
    } else if (i == s.size() || s[i] == ',') {
      // c > 2 stops a fourth number before it is stored past the end of rgb.
      if (v < 0 || c > 2) return false;
      rgb[c++] = (uint8_t)v;
      v = -1;
    } else {
      return false;
    }
  }
  return c == 3;
}

// `a` is option `name`, alone or as "name=value".
bool is_option(const std::string& a, const std::string& name) {
  // The = belongs to the prefix, so that a longer option which merely starts with name does not
  // match.
  return a == name || a.rfind(name + "=", 0) == 0;
}

// The value of option `name` at args[*i]: after its "=", or the next word.
bool option_value(const std::vector<std::string>& args, size_t* i,
                  const std::string& name, std::string* v) {
  const std::string& a = args[*i];
  // Counts on is_option having matched: anything longer than name then has = right after it, and
  // --flicker=2 gives 2. With nothing after the = the value is empty, and the option's own check
  // refuses it. Otherwise moving *i makes parse's loop pass over the word taken here.
  if (a.size() > name.size()) {
    *v = a.substr(name.size() + 1);
  } else if (*i + 1 < args.size()) {
    *v = args[++*i];
  } else {
    return false;
  }
  return true;
}

// Parses the command line after "prepare"; kDone when `r` is complete.
PrepareResult parse(const std::vector<std::string>& args, Request* r,
                    std::string* error) {
  std::vector<std::string> words;
  bool options = true;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (!options || a.size() < 2 || a[0] != '-') {
      words.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      return PrepareResult::kHelp;
    } else if (a == "--fill") {
      r->mode = FitMode::kFill;
    } else if (a == "--flip") {
      r->flip = true;
    } else if (a == "--force") {
      r->force = true;
    } else if (is_option(a, "--background")) {
      std::string v;
      if (!option_value(args, &i, "--background", &v))
        return usage(error, "option --background needs a colour");
      if (!parse_colour(v, r->background))
        return usage(error, "--background takes a colour such as black, "
                            "white, #336699 or 51,102,153, not \"" + v +
                                "\"");
    } else if (is_option(a, "--max-pixels")) {
      std::string v;
      if (!option_value(args, &i, "--max-pixels", &v))
        return usage(error, "option --max-pixels needs a count of pixels");
      if (!parse_max_pixels(v, &r->max_pixels))
        return usage(error, "--max-pixels takes a count of pixels, 0 for no "
                            "limit, not \"" + v + "\"");
    } else if (is_option(a, "--halftone")) {
      std::string v;
      if (!option_value(args, &i, "--halftone", &v))
        return usage(error, "option --halftone needs a value");
      if (!parse_halftone(v, &r->halftone.method))
        return usage(error, "--halftone takes eye, diffusion, nearest or "
                            "none, not \"" + v + "\"");
    } else if (is_option(a, "--flicker")) {
      std::string v;
      if (!option_value(args, &i, "--flicker", &v))
        return usage(error, "option --flicker needs a value");
      char* end = nullptr;
      double w = strtod(v.c_str(), &end);
      // The range is tested in the negative so that NaN, which fails both comparisons, is refused
      // too; *end refuses text after the number, as in 2x.
      if (v.empty() || *end || !(w >= 0 && w <= 1e6))
        return usage(error, "--flicker takes a weight of 0 or more, not \"" +
                                v + "\"");
      r->halftone.flicker = w;
    } else {
      return usage(error, "unknown option " + a + " for prepare");
    }
  }
  if (words.size() != 3)
    return usage(error, "prepare takes PROGRAM INPUT OUTPUT.TGA, as in "
                        "vgapc prepare hueblend photo.jpg PHOTO.TGA");
  if (!find_viewer(words[0], &r->viewer))
    return usage(error, "prepare makes pictures for hueblend or rleview, "
                        "not \"" + words[0] + "\"");
  r->input = words[1];
  r->output = words[2];
  return PrepareResult::kDone;
}

void flip_rows(Picture* p) {
  size_t row = (size_t)p->width * 3;
  // Stops when the two meet: of 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
  for (int top = 0, bottom = p->height - 1; top < bottom; top++, bottom--)
    std::swap_ranges(p->rgb.begin() + top * row,
                     p->rgb.begin() + (top + 1) * row,
                     p->rgb.begin() + bottom * row);
}

// The prepared file's pixels: the source fitted into it, on black as the
// rest of the screen is.
bool fitted(const ImageModule& image, const Request& r, Layout* layout,
            Picture* out, std::string* damage, std::string* error) {
  // A pipe or a device could keep the image library waiting or reading.
  struct stat st;
  if (stat(r.input.c_str(), &st) != 0) {
    *error = "cannot read " + r.input + ": " + strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot read " + r.input + ": not a regular file";
    return false;
  }
  // The layout follows from the picture's size, which its header gives:
  // only the part that is shown is decoded, at the size it is shown.
  LoadOptions o;
  memcpy(o.background, r.background, 3);
  o.max_pixels = r.max_pixels;
  // load calls this with the size as the orientation tag leaves it, and this is where *layout gets
  // its value. With flip, a part 600 high at row 100 of a picture 1000 high is decoded from row
  // 1000 - 100 - 600 = 300.
  o.choose = [&](int w, int h, Rect* part, int* tw, int* th) {
    *layout = r.halftone.method == Halftone::kNone
                  ? prepared_layout(r.viewer, w, h, r.mode)
                  : halftoned_layout(r.viewer, w, h, r.mode);
    *part = layout->fit.source;
    // Turned over, the part shown lies as far from the bottom as the
    // layout has it from the top; it is decoded there and turned after.
    if (r.flip) part->y = h - part->y - part->height;
    *tw = layout->fit.target.width;
    *th = layout->fit.target.height;
  };
  Picture sized;
  Loaded loaded;
  if (!image.load(r.input, o, &sized, &loaded, error)) return false;
  // Turned before it is placed, so that the borders stay where the layout put them.
  if (r.flip) flip_rows(&sized);
  *damage = loaded.damage;
  *out = placed_in_file(*layout, sized);
  return true;
}

// Written beside the output and put in its place once it reads back right,
// so that a failure leaves any earlier file of that name as it was.
bool write_checked(const Request& r, const Picture& pixels,
                   std::string* error) {
  std::vector<uint8_t> bytes =
      tga_file(r.viewer, pixels,
               std::string("halftoning ") + halftone_name(r.halftone.method));
  OutputFile out;
  if (!out.open(r.output, {r.input}, error)) return false;
  if (fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
    *error = "cannot write " + r.output + ": " + strerror(errno);
    return false;
  }
  // Closed before it is read back, since bytes still in the stdio buffer would not be found in the
  // file.
  if (!out.close(error)) return false;
  // What the viewer will read: the file as it lies on the disk.
  std::ifstream in(out.temp_path(), std::ios::binary);
  std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
  TgaForm form = check_tga_form(r.viewer, back.data(), back.size());
  Picture shown;
  if (!form.intended) {
    *error = r.output + " came out wrong: " + form.problem;
    return false;
  }
  // The sizes are compared as well as the bytes, because 640 x 400 and 400 x 640 hold equally many
  // of them. A failed read ends the test before shown is looked at.
  if (!read_tga_pixels(r.viewer, back.data(), back.size(), &shown) ||
      shown.width != pixels.width || shown.height != pixels.height ||
      shown.rgb != pixels.rgb) {
    *error = r.output + " came out wrong: its pixels do not read back as "
                        "written";
    return false;
  }
  return out.commit(error);
}

}  // namespace

// Names are tried first, in capitals or not. Without a # the order of the two parsers decides
// nothing: hex has no commas and a decimal colour needs two, so 336699 and 51,102,153 cannot be
// confused.
bool parse_colour(const std::string& s, uint8_t rgb[3]) {
  static const struct {
    const char* name;
    uint8_t rgb[3];
  } names[] = {
      {"black", {0, 0, 0}},       {"white", {255, 255, 255}},
      {"grey", {128, 128, 128}},  {"gray", {128, 128, 128}},
      {"red", {255, 0, 0}},       {"green", {0, 128, 0}},
      {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},
      {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}},
  };
  for (const auto& n : names)
    if (strcasecmp(s.c_str(), n.name) == 0) {
      memcpy(rgb, n.rgb, 3);
      return true;
    }
  if (!s.empty() && s[0] == '#') return parse_hex(s.substr(1), rgb);
  return parse_hex(s, rgb) || parse_decimal(s, rgb);
}

PrepareResult prepare_command(const std::vector<std::string>& args,
                              std::string* error, int* exit_code) {
  Request r;
  PrepareResult parsed = parse(args, &r, error);
  if (parsed != PrepareResult::kDone) return parsed;
  // Before any work: an output that must not be written is refused at once.
  Refusal refusal;
  if (!output_allowed(r.output, {r.input}, &refusal))
    return refused(error, exit_code, refusal);
  std::string ext, tga_name;
  // --force lifts only this check on the name; the refusal above holds regardless.
  if (!r.force && other_picture_extension(r.output, &ext, &tga_name)) {
    refusal.exit_code = kExitOutputOtherFormat;
    refusal.words = r.output + " would hold a TGA picture under a " + ext +
                    " name: write it as " + shell_word(tga_name) +
                    ", or add --force";
    return refused(error, exit_code, refusal);
  }
  std::string why;
  const ImageModule* image = image_module(&why);
  if (!image) return failed(error, "prepare needs the image module: " + why);
  Layout layout;
  Picture pixels;
  std::string damage;
  if (!fitted(*image, r, &layout, &pixels, &damage, error))
    return PrepareResult::kFailed;
  // A copy, so that r stays as the user asked. The area to halftone is fit.target, the size the
  // picture was decoded to; the closing message gives on_screen instead, its place on the viewer's
  // screen.
  HalftoneOptions o = r.halftone;
  o.threads = halftone_threads();
  const Rect& area = layout.fit.target;
  o.x = area.x;
  o.y = area.y;
  o.width = area.width;
  o.height = area.height;
  Picture file;
  halftone_showing_progress(r.viewer, pixels, o, &file);
  // Both messages below wait for this, so a failed write is reported through *error alone.
  if (!write_checked(r, file, error)) return PrepareResult::kFailed;
  // What could be read of a damaged picture is written, and said once.
  if (!damage.empty())
    fprintf(stderr, "vgapc: %s %s\n", r.input.c_str(), damage.c_str());
  const Rect& t = layout.on_screen;
  std::string program = viewer_name(r.viewer);
  std::string lower = program;
  for (char& c : lower) c = (char)(c | 0x20);
  printf("%s: %d x %d for %s, the picture %d x %d at %d,%d of its %d x %d "
         "screen, halftoning %s; show it with: vgapc %s %s\n",
         shell_word(r.output).c_str(), pixels.width, pixels.height,
         program.c_str(), t.width, t.height, t.x, t.y, layout.screen.width,
         layout.screen.height, halftone_name(r.halftone.method),
         lower.c_str(), shell_word(r.output).c_str());
  return PrepareResult::kDone;
}

}  // namespace vgapc
