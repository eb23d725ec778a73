// The TGA form checks on any file, for both viewers: the check before a
// run (the first bytes and the size) must say what the whole-file check
// says, except that only the whole file shows RLEVIEW's packets ending
// early; and the pixels read from a file in the intended form must come
// back the same through prepare's writer.
#include <string.h>

#include <algorithm>

#include "tests/fuzz/fuzz_input.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"

namespace {

void check_agree(vgapc::Viewer v, const uint8_t* data, size_t size) {
  vgapc::TgaForm whole = vgapc::check_tga_form(v, data, size);
  vgapc::TgaForm head = vgapc::check_tga_header(
      v, data, std::min(size, vgapc::kTgaFormHead), size);
  if (!whole.intended) fuzz::check_reason(whole.problem, "whole-file check");
  if (!head.intended) fuzz::check_reason(head.problem, "check before a run");
  if (whole.intended == head.intended && whole.problem == head.problem) return;
  // RLEVIEW's packets are walked after every rule but the two of a small
  // picture, so only those may stand in the check before a run instead;
  // the whole file then says what its header alone says, with no packet.
  bool packets_only = false;
  if (v == vgapc::Viewer::kRleview && size >= 18 && !whole.intended) {
    unsigned width = data[12] | data[13] << 8;
    unsigned height = data[14] | data[15] << 8;
    packets_only =
        whole.problem == vgapc::check_tga_form(v, data, 18).problem &&
        (head.intended || width < 319 || height < 199);
  }
  if (!packets_only)
    fuzz::broken(
        "%s: the check before a run says \"%s\", the whole file \"%s\"",
        vgapc::viewer_name(v),
        head.intended ? "intended" : head.problem.c_str(),
        whole.intended ? "intended" : whole.problem.c_str());
}

void check_pixels(vgapc::Viewer v, const uint8_t* data, size_t size) {
  vgapc::Picture p;
  bool read = vgapc::read_tga_pixels(v, data, size, &p);
  bool readable =
      vgapc::check_tga_form(v, data, size).intended && data[16] == 24;
  if (read != readable)
    fuzz::broken("%s: read_tga_pixels %s a file the form check calls %s",
                 vgapc::viewer_name(v), read ? "reads" : "refuses",
                 readable ? "intended" : "not intended");
  if (!read) return;
  if (p.width != (data[12] | data[13] << 8) ||
      p.height != (data[14] | data[15] << 8) ||
      p.rgb.size() != (size_t)p.width * p.height * 3)
    fuzz::broken("%s: the picture read is not the header's size",
                 vgapc::viewer_name(v));
  // The first pixel in the file: HUEBLEND's top left, RLEVIEW's bottom left
  // after the first packet's byte.
  bool hueblend = v == vgapc::Viewer::kHueblend;
  const uint8_t* first =
      &p.rgb[hueblend ? 0 : (size_t)(p.height - 1) * p.width * 3];
  const uint8_t* bgr = data + (hueblend ? 18 : 19);
  if (first[0] != bgr[2] || first[1] != bgr[1] || first[2] != bgr[0])
    fuzz::broken("%s: the first pixel is not the file's first",
                 vgapc::viewer_name(v));
  std::vector<uint8_t> again = vgapc::tga_file(v, p);
  vgapc::Picture back;
  if (!vgapc::read_tga_pixels(v, again.data(), again.size(), &back) ||
      back.width != p.width || back.height != p.height || back.rgb != p.rgb)
    fuzz::broken("%s: the pixels written again do not read back",
                 vgapc::viewer_name(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (vgapc::Viewer v : {vgapc::Viewer::kHueblend, vgapc::Viewer::kRleview}) {
    check_agree(v, data, size);
    check_pixels(v, data, size);
  }
  return 0;
}
