// Console fonts from the host's files (gzip-compressed or not).
#include "vgapc/picture/font.h"

#include <zlib.h>

namespace vgapc {

const std::vector<std::string>& font_paths() {
  static const std::vector<std::string> paths = {
      "/usr/share/consolefonts/default8x16.psf.gz",
      "/usr/share/consolefonts/default8x16.psf",
      "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
      "/usr/share/consolefonts/Lat15-VGA16.psf.gz",
  };
  return paths;
}

bool load_psf(const std::string& path, Font* font, std::string* error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) {
    *error = "cannot open the font " + path;
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t buf[16384];
  int n;
  // A console font is a few kilobytes; anything past 4 MB is not one.
  while ((n = gzread(f, buf, sizeof buf)) > 0 && data.size() < (4u << 20))
    data.insert(data.end(), buf, buf + n);
  bool read_error = n < 0;
  gzclose(f);
  if (read_error) {
    *error = "cannot read the font " + path;
    return false;
  }
  if (!parse_psf(data, font, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool load_default_font(Font* font, std::string* error) {
  std::string first_error = "no console font found (install console-data)";
  bool tried = false;
  for (const std::string& p : font_paths()) {
    std::string e;
    if (load_psf(p, font, &e)) return true;
    if (!tried && e.rfind("cannot open", 0) != 0) {
      first_error = e;
      tried = true;
    }
  }
  *error = first_error;
  return false;
}

}  // namespace vgapc
