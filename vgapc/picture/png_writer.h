// PNG files of 8-bit RGB pictures.
#ifndef VGAPC_PICTURE_PNG_WRITER_H
#define VGAPC_PICTURE_PNG_WRITER_H

#include <stdint.h>
#include <string>
#include <vector>

namespace vgapc {

// Writes width x height pixels of 8-bit RGB, rows top down, to `path`. The
// file holds the picture and nothing else (no time, no text chunks), so the
// same picture always gives the same bytes. The file obeys the rules of
// vgapc/paths/output_file.h; it is never one of `inputs`. On failure returns
// false with a one-line reason in *error, and any earlier file of that name
// is left as it was.
bool write_png(const std::string& path, int width, int height,
               const uint8_t* rgb, std::string* error,
               const std::vector<std::string>& inputs = {});

// The bytes that write_png puts in a file, into *png: a picture encoded
// away from the thread that writes the files. On failure returns false with
// the reason in *error.
bool encode_png(int width, int height, const uint8_t* rgb,
                std::vector<uint8_t>* png, std::string* error);

// Writes `bytes` to `path` under the same rules as write_png, with the same
// words on a failure.
bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes,
                 std::string* error,
                 const std::vector<std::string>& inputs = {});

}  // namespace vgapc

#endif
