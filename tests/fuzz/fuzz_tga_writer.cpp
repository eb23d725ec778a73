// prepare's writer: any picture of a size a viewer shows as intended,
// written for that viewer, must pass the form check and read back pixel for
// pixel, as prepare checks the file it wrote before it keeps it.
#include "tests/fuzz/fuzz_input.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"

namespace {

// The picture's pixels from the input's bytes, repeated to fill it: as
// colours one after another, or as runs (a count, then a colour), which
// give the writer's run packets their long stretches.
void fill(vgapc::Picture* p, const std::vector<uint8_t>& bytes, bool runs) {
  size_t n = (size_t)p->width * p->height;
  p->rgb.assign(n * 3, 0);
  if (bytes.empty()) return;
  size_t at = 0;
  auto next = [&] {
    uint8_t b = bytes[at];
    at = (at + 1) % bytes.size();
    return b;
  };
  for (size_t i = 0; i < n;) {
    size_t count = runs ? next() + 1u : 1;
    uint8_t c[3] = {next(), next(), next()};
    for (; count > 0 && i < n; count--, i++)
      for (int k = 0; k < 3; k++) p->rgb[i * 3 + k] = c[k];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in{data, size};
  uint8_t how = in.u8();
  uint16_t w = in.u16(), h = in.u16();
  vgapc::Viewer v =
      how & 1 ? vgapc::Viewer::kRleview : vgapc::Viewer::kHueblend;
  vgapc::Picture p;
  // Mostly the smallest sizes, since each pixel costs.
  bool large = how & 8;
  if (v == vgapc::Viewer::kHueblend) {
    p.width = how & 2 ? 640 : 320;
    p.height = 1 + h % (large ? 400 : 8);
  } else {
    p.width = 319 + w % (large ? 512 : 4);
    p.height = 199 + h % (large ? 256 : 4);
  }
  fill(&p, in.rest(), how & 4);

  std::vector<uint8_t> file = vgapc::tga_file(v, p);
  vgapc::TgaForm form = vgapc::check_tga_form(v, file.data(), file.size());
  if (!form.intended)
    fuzz::broken("%s %d x %d: written as \"%s\"", vgapc::viewer_name(v),
                 p.width, p.height, form.problem.c_str());
  vgapc::Picture back;
  if (!vgapc::read_tga_pixels(v, file.data(), file.size(), &back) ||
      back.width != p.width || back.height != p.height || back.rgb != p.rgb)
    fuzz::broken("%s %d x %d: the pixels do not read back as written",
                 vgapc::viewer_name(v), p.width, p.height);
  if (v == vgapc::Viewer::kHueblend) {
    if (file.size() != 18 + (size_t)p.width * p.height * 3)
      fuzz::broken("HUEBLEND: %zu bytes for %d x %d", file.size(), p.width,
                   p.height);
    return 0;
  }
  // Every row ends with a packet, and the file with the last row.
  size_t pos = 18;
  for (int y = 0; y < p.height; y++) {
    int x = 0;
    while (x < p.width && pos < file.size()) {
      uint8_t packet = file[pos];
      x += (packet & 0x7F) + 1;
      pos += 1 + (packet & 0x80 ? 1 : (packet & 0x7F) + 1) * 3;
    }
    if (x != p.width)
      fuzz::broken("RLEVIEW %d x %d: a packet runs past row %d", p.width,
                   p.height, y);
  }
  if (pos != file.size())
    fuzz::broken("RLEVIEW %d x %d: %zu bytes after the last row", p.width,
                 p.height, file.size() - pos);
  return 0;
}
