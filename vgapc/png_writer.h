// PNG files of 8-bit RGB pictures.
#ifndef VGAPC_PNG_WRITER_H
#define VGAPC_PNG_WRITER_H

#include <stdint.h>
#include <string>

namespace vgapc {

// Writes width x height pixels of 8-bit RGB, rows top down, to `path`. The
// file holds the picture and nothing else (no time, no text chunks), so the
// same picture always gives the same bytes. On failure returns false with a
// one-line reason in *error.
bool write_png(const std::string& path, int width, int height,
               const uint8_t* rgb, std::string* error);

}  // namespace vgapc

#endif
