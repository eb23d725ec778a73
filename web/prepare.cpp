// Prepare on the page: a picture the browser has decoded, fitted to a
// viewer's screen and written into the emulated C:\ as `vgapc prepare`
// writes it, with vgapc's fitting and TGA writer. The browser decodes and
// resamples (page.js); what comes here is the source's fitted part at the
// size it takes in the file, as RGBA on the background.
#include <emscripten.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "vgapc/fit.h"
#include "vgapc/tga_form.h"
#include "vgapc/tga_writer.h"
#include "vgapc/viewer.h"

namespace {

std::string last_error;

bool viewer_of(const char* program, vgapc::Viewer* v) {
  return vgapc::find_viewer(program, v);
}

}  // namespace

extern "C" {

// Where a `width` x `height` source goes in the file for `program`, into
// out[10]: the file's width and height, the source's part (x, y, width,
// height) and where it lands in the file (x, y, width, height). Returns 0,
// or -1 for a program that shows no picture files.
EMSCRIPTEN_KEEPALIVE int web_prepare_layout(const char* program, int width,
                                            int height, int fill, int* out) {
  vgapc::Viewer v;
  if (!viewer_of(program, &v) || width < 1 || height < 1) return -1;
  vgapc::Layout l = vgapc::prepared_layout(
      v, width, height,
      fill ? vgapc::FitMode::kFill : vgapc::FitMode::kLetterbox);
  const vgapc::Rect& s = l.fit.source;
  const vgapc::Rect& t = l.fit.target;
  const int values[10] = {l.file.width, l.file.height, s.x, s.y, s.width,
                          s.height, t.x, t.y, t.width, t.height};
  memcpy(out, values, sizeof values);
  return 0;
}

// Writes `path` for `program`: the file's grid from web_prepare_layout,
// black, with `rgba` (the fitted part, `width` x `height`) at its place.
// The file is read back through the viewer's form check before it is
// kept. Returns 0, or -1 with the reason in web_prepare_error().
EMSCRIPTEN_KEEPALIVE int web_prepare(const char* program, const uint8_t* rgba,
                                     int width, int height, int fill,
                                     int source_width, int source_height,
                                     const char* path) {
  vgapc::Viewer v;
  int l[10];
  if (web_prepare_layout(program, source_width, source_height, fill, l) != 0 ||
      !viewer_of(program, &v) || width != l[8] || height != l[9]) {
    last_error = "the picture does not fit the layout asked for";
    return -1;
  }
  vgapc::Picture file;
  file.width = l[0];
  file.height = l[1];
  file.rgb.assign((size_t)file.width * file.height * 3, 0);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const uint8_t* from = rgba + ((size_t)y * width + x) * 4;
      uint8_t* to = &file.rgb[((size_t)(l[7] + y) * file.width + l[6] + x) * 3];
      memcpy(to, from, 3);
    }
  std::vector<uint8_t> bytes = vgapc::tga_file(v, file);
  vgapc::TgaForm form = vgapc::check_tga_form(v, bytes.data(), bytes.size());
  vgapc::Picture back;
  if (!form.intended ||
      !vgapc::read_tga_pixels(v, bytes.data(), bytes.size(), &back) ||
      back.rgb != file.rgb) {
    last_error = "the prepared file came out wrong" +
                 (form.intended ? std::string() : ": " + form.problem);
    return -1;
  }
  FILE* f = fopen(path, "wb");
  bool written = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && fclose(f) != 0) written = false;
  if (!written) {
    remove(path);
    last_error = std::string("cannot write ") + path;
    return -1;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_prepare_error() {
  return last_error.c_str();
}

}  // extern "C"
