// The comparison sheet (--report): the picture file a program read, fitted
// as its screen shows it, beside the perceived picture, a 256-colour
// rendering of the same source and the flicker between the two frames,
// each with colour-difference figures. The colour science (Little CMS) and
// the quantiser (libimagequant) live in the module vgapc-report.so, loaded
// only for a report.
#ifndef VGAPC_REPORT_REPORT_H
#define VGAPC_REPORT_REPORT_H

#include <stdint.h>

#include <string>

#include "vgapc/programs/viewer.h"

namespace vgapc {

class PerceivedPicture;

// The whole report after a run: `path`, the picture file the program read,
// fitted as its screen shows it (or, when `judged_by` is not empty, that
// picture fitted as prepare fits it), the perceived picture and its frames
// taken from `perceived`, the report module asked for the rest.
bool write_report(Viewer viewer, const std::string& path,
                  const std::string& judged_by,
                  const PerceivedPicture& perceived, const std::string& sheet,
                  const std::string& json, uint64_t max_pixels,
                  std::string* error);

}  // namespace vgapc

#endif
