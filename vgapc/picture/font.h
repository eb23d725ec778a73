// The 8 x 16 character set of the text modes, in code page 437 order.
//
// The glyphs come from a console font of the host's (PSF, as Debian's
// console-data installs it), read at run time by vgapc and compiled into
// the web page at build time; the font's Unicode table puts each glyph at
// its code page 437 byte, so a font in another glyph order still shows the
// right characters.
#ifndef VGAPC_PICTURE_FONT_H
#define VGAPC_PICTURE_FONT_H

#include <stdint.h>
#include <string>
#include <vector>

namespace vgapc {

struct Font {
  // 256 glyphs of 16 rows; bit 7 of a row byte is the leftmost dot.
  uint8_t glyph[256][16] = {};
  bool loaded = false;
};

// Where the font is looked for, first found wins.
const std::vector<std::string>& font_paths();

// Reads a PSF font (version 1 or 2, gzip-compressed or not) of 8-dot-wide
// glyphs. Rows of glyphs other than 16 high are fitted into 16 rows.
// On failure returns false with a one-line reason in *error.
bool load_psf(const std::string& path, Font* font, std::string* error);

// Same from bytes already read (uncompressed).
bool parse_psf(const std::vector<uint8_t>& data, Font* font,
               std::string* error);

// The first font of font_paths() that loads; false if none does.
bool load_default_font(Font* font, std::string* error);

}  // namespace vgapc

#endif
