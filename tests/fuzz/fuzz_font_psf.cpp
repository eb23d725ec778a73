// The PSF console-font reader on any bytes. A font it takes must give the
// same 256 glyphs again when they are written out as a plain font of 16
// rows without a Unicode table, which the reader takes in byte order.
#include <string.h>

#include "tests/fuzz/fuzz_input.h"
#include "vgapc/picture/font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  vgapc::Font font;
  std::string error;
  if (!vgapc::parse_psf(bytes, &font, &error)) {
    fuzz::check_reason(error, "font");
    if (font.loaded) fuzz::broken("a refused font counts as loaded");
    return 0;
  }
  if (!font.loaded) fuzz::broken("a font taken does not count as loaded");
  std::vector<uint8_t> plain = {0x36, 0x04, 0x00, 16};  // 256 glyphs
  for (const auto& g : font.glyph) plain.insert(plain.end(), g, g + 16);
  vgapc::Font again;
  if (!vgapc::parse_psf(plain, &again, &error) ||
      memcmp(again.glyph, font.glyph, sizeof font.glyph) != 0)
    fuzz::broken("the glyphs do not read back from a plain font");
  return 0;
}
