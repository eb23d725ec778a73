// The report's side in vgapc itself: which picture, and where the program's
// screen puts it. Little CMS and libimagequant come with the module.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>

#include "vgapc/module/module.h"
#include "vgapc/picture/perceived.h"
#include "vgapc/prepare/fit.h"
#include "vgapc/prepare/halftone/halftone.h"
#include "vgapc/prepare/image/image.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"
#include "vgapc/report/report.h"
#include "vgapc/report/report_module.h"

namespace vgapc {

namespace {

// HUEBLEND reads at most 640 x 400 pixels from the top left of the file:
// more than 320 columns are averaged in pairs, 200 rows or fewer doubled.
Rect hueblend_region(int w, int h) {
  Rect r;
  r.width = w > 320 ? std::min(w, 640) / 2 : w;
  r.height = h <= 200 ? 2 * h : std::min(h, 400);
  return r;
}

// `picture` fitted as prepare fits it for a file drawn one to one, placed
// on the screen where the program shows that file: the source a prepared
// file is judged against.
bool fit_judged_by(Viewer viewer, const ImageModule& image,
                   const std::string& picture, uint64_t max_pixels,
                   ReportInput* in, std::string* error) {
  LoadOptions o;
  o.max_pixels = max_pixels;
  Rect t;
  o.choose = [&](int w, int h, Rect* part, int* tw, int* th) {
    Layout l = halftoned_layout(viewer, w, h, FitMode::kLetterbox);
    *part = l.fit.source;
    t = l.fit.target;
    *tw = t.width;
    *th = t.height;
  };
  Picture sized;
  Loaded loaded;
  if (!image.load(picture, o, &sized, &loaded, error)) return false;
  if (!loaded.damage.empty())
    fprintf(stderr, "vgapc: %s %s\n", picture.c_str(), loaded.damage.c_str());
  std::fill(in->source.rgb.begin(), in->source.rgb.end(), 0);
  for (int y = 0; y < t.height && t.y + y < in->source.height; y++)
    std::copy_n(&sized.rgb[(size_t)y * t.width * 3],
                (size_t)std::min(t.width, in->source.width - t.x) * 3,
                &in->source.rgb[((size_t)(t.y + y) * in->source.width + t.x) *
                                3]);
  in->judged_by = picture;
  return true;
}

// Fits `path`, the picture that `viewer` read, onto the screen of the
// perceived picture; fills everything of *in but the perceived picture and
// the frames.
bool fit_source(Viewer viewer, const std::string& path,
                const std::string& judged_by, uint64_t max_pixels,
                int screen_width, int screen_height, ReportInput* in,
                std::string* error) {
  const ImageModule* image = image_module(error);
  if (!image) return false;
  LoadOptions o;
  o.max_pixels = max_pixels;
  // Only the part of the file that the screen shows is decoded.
  o.choose = [&](int w, int h, Rect* part, int* tw, int* th) {
    if (viewer == Viewer::kHueblend) {
      in->region = hueblend_region(w, h);
      *part = Rect{0, 0, std::min(w, 640), std::min(h, 400)};
    } else {
      // RLEVIEW maps any picture onto columns 0 to 318 and rows 0 to 198.
      in->region = Rect{0, 0, 319, 199};
    }
    Rect& r = in->region;
    *tw = r.width = std::min(r.width, screen_width);
    *th = r.height = std::min(r.height, screen_height);
  };
  Picture fitted;
  Loaded loaded;
  if (!image->load(path, o, &fitted, &loaded, error)) return false;
  if (!loaded.damage.empty())
    fprintf(stderr, "vgapc: %s %s\n", path.c_str(), loaded.damage.c_str());
  // Named as the user would: from the current directory when inside it.
  in->source_path = path;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) {
    std::string here = std::string(cwd) + "/";
    if (path.compare(0, here.size(), here) == 0)
      in->source_path = path.substr(here.size());
  }
  in->file_width = loaded.width;
  in->file_height = loaded.height;
  const Rect& r = in->region;
  in->source.width = screen_width;
  in->source.height = screen_height;
  in->source.rgb.assign((size_t)screen_width * screen_height * 3, 0);
  for (int y = 0; y < r.height; y++)
    std::copy_n(&fitted.rgb[(size_t)y * r.width * 3], (size_t)r.width * 3,
                &in->source.rgb[((size_t)(r.y + y) * screen_width + r.x) * 3]);
  return judged_by.empty() ||
         fit_judged_by(viewer, *image, judged_by, max_pixels, in, error);
}

}  // namespace

bool write_report(Viewer viewer, const std::string& path,
                  const std::string& judged_by,
                  const PerceivedPicture& perceived, const std::string& sheet,
                  const std::string& json, uint64_t max_pixels,
                  std::string* error) {
  ReportInput in;
  in.program = viewer_name(viewer);
  if (path.empty()) {
    *error = "the program opened no picture file";
    return false;
  }
  if (!perceived.picture(&in.perceived) ||
      !perceived.frames(&in.frames[0], &in.frames[1])) {
    *error = "the program showed no two graphics frames";
    return false;
  }
  const ReportModule* report = load_module<ReportModule>("report", error);
  if (!report) return false;
  if (!fit_source(viewer, path, judged_by, max_pixels, in.perceived.width,
                  in.perceived.height, &in, error))
    return false;
  // What prepare wrote in the file about how it was made; a name it knows,
  // or nothing.
  {
    std::string note = prepared_note(path);
    Halftone h;
    const std::string kWord = "halftoning ";
    if (note.compare(0, kWord.size(), kWord) == 0 &&
        parse_halftone(note.substr(kWord.size()), &h))
      in.halftone = halftone_name(h);
  }
  TgaForm form;
  std::string unread;  // a file that is no TGA at all is named elsewhere
  if (check_tga_file(viewer, path, &form, &unread) && !form.intended)
    in.form_problem = form.problem;
  return report->write(in, sheet, json, error);
}

}  // namespace vgapc
