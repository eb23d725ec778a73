// Prepare on the page: a picture the browser has decoded, fitted to a
// viewer's screen, halftoned and written into the emulated C:\ as `vgapc
// prepare` does it, with vgapc's fitting, halftoning and TGA writer. The
// browser decodes (page.js); what comes here is the source's part that the
// fit shows, as RGBA on the background, resampled here as vgapc's image
// module does.
//
// The quick halftonings run at once; the eye's search runs as a job in
// slices (web_halftone_step), so that the page draws its progress and
// stays responsive between them.
#include <emscripten.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "vgapc/prepare/fit.h"
#include "vgapc/prepare/halftone/halftone.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"
#include "vgapc/programs/viewer.h"
#include "web/resample.h"

namespace {

std::string last_error;

struct Job {
  vgapc::Viewer viewer;
  std::string path;
  std::unique_ptr<vgapc::HalftoneJob> halftone;
};
std::unique_ptr<Job> job;

vgapc::Layout layout_of(vgapc::Viewer v, int width, int height, bool fill,
                        vgapc::Halftone method) {
  vgapc::FitMode mode = fill ? vgapc::FitMode::kFill : vgapc::FitMode::kLetterbox;
  return method == vgapc::Halftone::kNone
             ? vgapc::prepared_layout(v, width, height, mode)
             : vgapc::halftoned_layout(v, width, height, mode);
}

// The file's grid, black, with the fitted part at its place.
bool fitted_picture(const char* program, const char* method,
                    const uint8_t* rgba, int width, int height, int fill,
                    int source_width, int source_height, vgapc::Viewer* v,
                    vgapc::Halftone* h, vgapc::Picture* out) {
  if (!vgapc::find_viewer(program, v) || !vgapc::parse_halftone(method, h) ||
      source_width < 1 || source_height < 1) {
    last_error = "no such program or halftoning";
    return false;
  }
  vgapc::Layout l = layout_of(*v, source_width, source_height, fill, *h);
  const vgapc::Rect& t = l.fit.target;
  if (width != l.fit.source.width || height != l.fit.source.height) {
    last_error = "the picture does not fit the layout asked for";
    return false;
  }
  vgapc::Picture part;
  part.width = width;
  part.height = height;
  part.rgb.resize((size_t)width * height * 3);
  for (size_t i = 0, j = 0; i < part.rgb.size(); i += 3, j += 4)
    memcpy(&part.rgb[i], rgba + j, 3);
  *out = vgapc::placed_in_file(l, web::resample(part, t.width, t.height));
  return true;
}

// The file as the viewer reads it, checked by reading it back, at `path`;
// it notes its halftoning as vgapc prepare's files do.
bool write_file(vgapc::Viewer v, const vgapc::Picture& file,
                vgapc::Halftone h, const std::string& path) {
  std::vector<uint8_t> bytes = vgapc::tga_file(
      v, file, std::string("halftoning ") + vgapc::halftone_name(h));
  vgapc::TgaForm form = vgapc::check_tga_form(v, bytes.data(), bytes.size());
  vgapc::Picture back;
  if (!form.intended ||
      !vgapc::read_tga_pixels(v, bytes.data(), bytes.size(), &back) ||
      back.rgb != file.rgb) {
    last_error = "the prepared file came out wrong" +
                 (form.intended ? std::string() : ": " + form.problem);
    return false;
  }
  FILE* f = fopen(path.c_str(), "wb");
  bool written = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && fclose(f) != 0) written = false;
  if (!written) {
    remove(path.c_str());
    last_error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

// Where a `width` x `height` source goes in the file for `program` with
// halftoning `method`, into out[10]: the file's width and height, the
// source's part (x, y, width, height) and where it lands in the file (x,
// y, width, height). Returns 0, or -1 for a program that shows no picture
// files or an unknown method.
EMSCRIPTEN_KEEPALIVE int web_prepare_layout(const char* program,
                                            const char* method, int width,
                                            int height, int fill, int* out) {
  vgapc::Viewer v;
  vgapc::Halftone h;
  if (!vgapc::find_viewer(program, &v) || !vgapc::parse_halftone(method, &h) ||
      width < 1 || height < 1)
    return -1;
  vgapc::Layout l = layout_of(v, width, height, fill, h);
  const vgapc::Rect& s = l.fit.source;
  const vgapc::Rect& t = l.fit.target;
  const int values[10] = {l.file.width, l.file.height, s.x, s.y, s.width,
                          s.height, t.x, t.y, t.width, t.height};
  memcpy(out, values, sizeof values);
  return 0;
}

// Writes `path` for `program`: `rgba` (the part the fit shows, `width` x
// `height`, of a `source_width` x `source_height` source) resampled to its
// place on the file's grid, halftoned by `method`. The eye's search is only begun here: its
// slices follow with web_halftone_step. Returns 0, or -1 with the reason in
// web_prepare_error().
EMSCRIPTEN_KEEPALIVE int web_prepare(const char* program, const char* method,
                                     const uint8_t* rgba, int width,
                                     int height, int fill, int source_width,
                                     int source_height, const char* path) {
  job.reset();
  vgapc::Viewer v;
  vgapc::Halftone h;
  vgapc::Picture fitted;
  if (!fitted_picture(program, method, rgba, width, height, fill,
                      source_width, source_height, &v, &h, &fitted))
    return -1;
  vgapc::HalftoneOptions o;
  o.method = h;
  o.threads = 1;
  if (h == vgapc::Halftone::kEye) {
    job.reset(new Job{v, path, std::unique_ptr<vgapc::HalftoneJob>(
                                   new vgapc::HalftoneJob(v, fitted, o))});
    return 0;
  }
  vgapc::Picture file;
  vgapc::halftone(v, fitted, o, &file);
  return write_file(v, file, h, path) ? 0 : -1;
}

// One slice of the eye's search begun by web_prepare: the share done (0 to
// 1) while it goes on, 2 once the file is written, -1 with the reason in
// web_prepare_error() if it could not be, or when no search runs.
EMSCRIPTEN_KEEPALIVE double web_halftone_step() {
  if (!job) return -1;
  if (job->halftone->step()) return job->halftone->progress();
  bool written = write_file(job->viewer, job->halftone->result(),
                            vgapc::Halftone::kEye, job->path);
  job.reset();
  return written ? 2 : -1;
}

// Gives up the eye's search; the file stays as it was.
EMSCRIPTEN_KEEPALIVE void web_halftone_cancel() { job.reset(); }

EMSCRIPTEN_KEEPALIVE const char* web_prepare_error() {
  return last_error.c_str();
}

}  // extern "C"
