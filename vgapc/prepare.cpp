/*
 * Carries out the prepare command: it turns an input picture into a TGA file laid out for one
 * viewer. prepare_command() runs the steps in a fixed order, each feeding the next: parse() fills
 * a Request, fitted() loads, crops and scales the source into the file's pixels, the halftoner
 * works on those, and write_checked() puts the result in place. The first step to fail ends the
 * command with its reason in *error.
 */
#include "vgapc/prepare.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "vgapc/fit.h"
#include "vgapc/halftone_progress.h"
#include "vgapc/image.h"
#include "vgapc/shell_word.h"
#include "vgapc/tga_form.h"
#include "vgapc/tga_writer.h"
#include "vgapc/viewer.h"

namespace vgapc {

namespace {

// The initial values are what holds when an option is not given. The viewer's is a placeholder,
// since parse() succeeds only after find_viewer() has accepted the first word.
struct Request {
  Viewer viewer = Viewer::kHueblend;
  std::string input, output;
  FitMode mode = FitMode::kLetterbox;
  uint8_t background[3] = {0, 0, 0};
  HalftoneOptions halftone;
};

// usage() is for a command line that cannot be used, failed() for work that went wrong; both set
// the reason and give the result, so that a caller can return them directly.
PrepareResult usage(std::string* error, const std::string& why) {
  *error = why;
  return PrepareResult::kUsage;
}

PrepareResult failed(std::string* error, const std::string& why) {
  *error = why;
  return PrepareResult::kFailed;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting this bit lowers A to F. It comes after the digit test because it would also turn the
  // control codes 0x10 to 0x19 into digits.
  c = (char)(c | 0x20);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool parse_hex(const std::string& s, uint8_t rgb[3]) {
  size_t n = s.size();
  if (n != 3 && n != 6) return false;
  int d[6];
  for (size_t i = 0; i < n; i++)
    if ((d[i] = hex_digit(s[i])) < 0) return false;
  // A single digit is doubled, as 17 is 0x11: "369" gives 3 * 17 = 51, 102 and 153, the same as
  // "336699". Nothing is stored until all digits have proved valid.
  for (int c = 0; c < 3; c++)
    rgb[c] = (uint8_t)(n == 3 ? d[c] * 17 : d[2 * c] * 16 + d[2 * c + 1]);
  return true;
}

bool parse_decimal(const std::string& s, uint8_t rgb[3]) {
  int c = 0;
  long v = -1;
  // Runs one step past the last character so that the end closes a number as a comma does. A v of
  // -1 means no digit seen yet, which refuses "1,,2".
  for (size_t i = 0; i <= s.size(); i++) {
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v = (v < 0 ? 0 : v) * 10 + (s[i] - '0');
      // Checked after each digit, so a long row of digits can never overflow v.
      if (v > 255) return false;
    } else if (i == s.size() || s[i] == ',') {
      // The test on c comes before the store, so a fourth number is refused rather than written
      // past the array. The first numbers may already be in rgb when this returns false.
      if (v < 0 || c > 2) return false;
      rgb[c++] = (uint8_t)v;
      v = -1;
    } else {
      return false;
    }
  }
  return c == 3;
}

// Parses the command line after "prepare"; kDone when `r` is complete.
PrepareResult parse(const std::vector<std::string>& args, Request* r,
                    std::string* error) {
  std::vector<std::string> words;
  bool options = true;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    // A lone "-" counts as a word, and so does everything after "--", which lets a file name begin
    // with a dash.
    if (!options || a.size() < 2 || a[0] != '-') {
      words.push_back(a);
    } else if (a == "--") {
      options = false;
    } else if (a == "--help" || a == "-h") {
      return PrepareResult::kHelp;
    } else if (a == "--fill") {
      r->mode = FitMode::kFill;
    } else if (a == "--background" || a.rfind("--background=", 0) == 0) {
      std::string v;
      // "--background" has 12 characters, so anything longer got here with an equals sign at index
      // 12 and its value from 13 on. Otherwise the next argument is the value, even if it begins
      // with a dash.
      if (a.size() > 12) {
        v = a.substr(13);
      } else if (i + 1 < args.size()) {
        v = args[++i];
      } else {
        return usage(error, "option --background needs a colour");
      }
      if (!parse_colour(v, r->background))
        return usage(error, "--background takes a colour such as black, "
                            "white, #336699 or 51,102,153, not \"" + v +
                                "\"");
    } else if (a == "--halftone" || a == "--flicker" ||
               a.rfind("--halftone=", 0) == 0 ||
               a.rfind("--flicker=", 0) == 0) {
      // The third character is enough to tell the two options apart, as only --halftone and
      // --flicker reach this branch.
      bool halftone = a[2] == 'h';
      size_t eq = a.find('=');
      std::string name = a.substr(0, eq), v;
      if (eq != std::string::npos)
        v = a.substr(eq + 1);
      else if (i + 1 < args.size())
        v = args[++i];
      else
        return usage(error, "option " + name + " needs a value");
      char* end = nullptr;
      // Runs for both options, but w counts only for --flicker. The range test below is written as
      // a negation so that NaN, for which every comparison is false, is refused too; a non-zero
      // *end refuses trailing text as in "2x".
      double w = strtod(v.c_str(), &end);
      if (halftone ? !parse_halftone(v, &r->halftone.method)
                   : (v.empty() || *end || !(w >= 0 && w <= 1e6)))
        return usage(error, halftone ? "--halftone takes eye, diffusion, "
                                       "nearest or none, not \"" + v + "\""
                                     : "--flicker takes a weight of 0 or "
                                       "more, not \"" + v + "\"");
      if (!halftone) r->halftone.flicker = w;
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

// The rectangle must lie within the picture, as the row copies do not check it. A rectangle that
// covers it all gives a plain copy.
Picture cropped(const Picture& p, const Rect& r) {
  if (r.x == 0 && r.y == 0 && r.width == p.width && r.height == p.height)
    return p;
  Picture c;
  c.width = r.width;
  c.height = r.height;
  c.rgb.resize((size_t)r.width * r.height * 3);
  for (int y = 0; y < r.height; y++)
    memcpy(&c.rgb[(size_t)y * r.width * 3],
           &p.rgb[((size_t)(r.y + y) * p.width + r.x) * 3],
           (size_t)r.width * 3);
  return c;
}

// The prepared file's pixels: the source fitted into it, on black as the
// rest of the screen is.
bool fitted(const ImageModule& image, const Request& r, Layout* layout,
            Picture* out, std::string* error) {
  // A pipe or a device could keep the image library waiting or reading.
  struct stat st;
  // Follows symbolic links, so a link to a regular file is accepted.
  if (stat(r.input.c_str(), &st) != 0) {
    *error = "cannot read " + r.input + ": " + strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = "cannot read " + r.input + ": not a regular file";
    return false;
  }
  Picture source;
  if (!image.load(r.input, r.background, &source, error)) return false;
  *layout = r.halftone.method == Halftone::kNone
                ? prepared_layout(r.viewer, source.width, source.height, r.mode)
                : halftoned_layout(r.viewer, source.width, source.height,
                                   r.mode);
  const Rect& t = layout->fit.target;
  Picture part = cropped(source, layout->fit.source);
  Picture sized;
  // A part that already has the target size skips the resampler and keeps its exact pixels.
  if (part.width == t.width && part.height == t.height) {
    sized = std::move(part);
  } else if (!image.resize(part, t.width, t.height, &sized, error)) {
    return false;
  }
  out->width = layout->file.width;
  out->height = layout->file.height;
  // Everything starts black, and only the target rectangle is then overwritten row by row; what
  // lies outside it stays as the border. The target must fit inside the file's area.
  out->rgb.assign((size_t)out->width * out->height * 3, 0);
  for (int y = 0; y < t.height; y++)
    memcpy(&out->rgb[((size_t)(t.y + y) * out->width + t.x) * 3],
           &sized.rgb[(size_t)y * t.width * 3], (size_t)t.width * 3);
  return true;
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped. A return of
// 0 counts as failure, or the loop might never end.
bool write_all(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

// Written beside the output and renamed over it once it reads back right,
// so that a failure leaves any earlier file of that name as it was.
bool write_checked(const Request& r, const Picture& pixels,
                   std::string* error) {
  std::vector<uint8_t> bytes =
      tga_file(r.viewer, pixels,
               std::string("halftoning ") + halftone_name(r.halftone.method));
  size_t slash = r.output.rfind('/');
  std::string dir = slash == std::string::npos ? "" : r.output.substr(0, slash + 1);
  // In the output's own directory, because rename() cannot move a file between file systems.
  std::string name = dir + ".vgapc-prepare-XXXXXX";
  std::vector<char> temp(name.begin(), name.end());
  // mkstemp() writes the final name over the X's, so it needs a writable buffer with a terminating
  // zero.
  temp.push_back(0);
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *error = "cannot write " + r.output + ": " + strerror(errno);
    return false;
  }
  // mkstemp makes the file private; the output gets the usual permissions.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, hence the two calls. A mask of 022 gives the file
  // 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  bool wrote = write_all(fd, bytes);
  int write_errno = errno;
  // Closing can be the first to report that data did not reach the file, so it counts as a failed
  // write.
  if (close(fd) != 0) wrote = false;
  std::string why;
  if (!wrote) {
    why = "cannot write " + r.output + ": " + strerror(write_errno);
  } else {
    // What the viewer will read: the file as it lies on the disk.
    std::ifstream in(temp.data(), std::ios::binary);
    std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The checks form a chain that ends in rename(), so the output's name is touched only when the
    // form, the size and every pixel are right.
    TgaForm form = check_tga_form(r.viewer, back.data(), back.size());
    Picture shown;
    if (!form.intended)
      why = r.output + " came out wrong: " + form.problem;
    else if (!read_tga_pixels(r.viewer, back.data(), back.size(), &shown) ||
             shown.width != pixels.width || shown.height != pixels.height ||
             shown.rgb != pixels.rgb)
      why = r.output + " came out wrong: its pixels do not read back as "
                       "written";
    else if (rename(temp.data(), r.output.c_str()) != 0)
      why = "cannot write " + r.output + ": " + strerror(errno);
  }
  if (!why.empty()) {
    // Any reason at all means the rename did not happen, so the temporary file is still there to
    // remove.
    unlink(temp.data());
    *error = why;
    return false;
  }
  return true;
}

}  // namespace

// Tries the names first, in either case, then hex, then decimal. After a "#" only hex is tried. On
// false, rgb may be partly changed.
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
  // The two forms cannot be confused, since a decimal colour needs two commas: "255" alone is hex
  // and gives 34, 85, 85.
  return parse_hex(s, rgb) || parse_decimal(s, rgb);
}

PrepareResult prepare_command(const std::vector<std::string>& args,
                              std::string* error) {
  Request r;
  PrepareResult parsed = parse(args, &r, error);
  // Returns before the image module is asked for, so help and usage errors do not depend on it.
  if (parsed != PrepareResult::kDone) return parsed;
  std::string why;
  const ImageModule* image = image_module(&why);
  if (!image) return failed(error, "prepare needs the image module: " + why);
  Layout layout;
  Picture pixels;
  if (!fitted(*image, r, &layout, &pixels, error))
    return PrepareResult::kFailed;
  HalftoneOptions o = r.halftone;
  o.threads = halftone_threads();
  // Tells the halftoner where the picture lies within the file, in the file's own pixels.
  const Rect& area = layout.fit.target;
  o.x = area.x;
  o.y = area.y;
  o.width = area.width;
  o.height = area.height;
  Picture file;
  halftone_showing_progress(r.viewer, pixels, o, &file);
  if (!write_checked(r, file, error)) return PrepareResult::kFailed;
  // This rectangle is in screen coordinates, unlike the target above, and is used only for the
  // message.
  const Rect& t = layout.on_screen;
  std::string program = viewer_name(r.viewer);
  std::string lower = program;
  // Lowers ASCII capitals, and leaves small letters, digits and hyphens as they are.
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
