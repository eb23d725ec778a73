// TGA files in the form each viewer shows as intended
// (vgapc/prepare/tga_form.h): 24 bits a pixel, no image ID, no colour map.
#ifndef VGAPC_PREPARE_TGA_WRITER_H
#define VGAPC_PREPARE_TGA_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "vgapc/picture/picture.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

// HUEBLEND: uncompressed (image type 2), top row first (descriptor 20h).
// RLEVIEW: run-length (image type 10), bottom row first (descriptor 0), no
// packet running from one row into the next, as the format recommends.
// With a `note`, the file ends in a TGA 2.0 extension area whose Software
// ID names vgapc prepare and whose comment is the note, and the footer that
// points to it; the programs read neither.
std::vector<uint8_t> tga_file(Viewer v, const Picture& p,
                              const std::string& note = std::string());

// The note of the file at `path` if vgapc prepare wrote it, from its
// extension area; empty for any other file.
std::string prepared_note(const std::string& path);

}  // namespace vgapc

#endif
