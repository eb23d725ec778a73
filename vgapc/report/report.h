// The comparison sheet (--report): the picture file a program read, fitted
// as its screen shows it, beside the perceived picture, a 256-colour
// rendering of the same source and the flicker between the two frames,
// each with colour-difference figures. The colour science (Little CMS) and
// the quantiser (libimagequant) live in the module vgapc-report.so, loaded
// only for a report.
#ifndef VGAPC_REPORT_REPORT_H
#define VGAPC_REPORT_REPORT_H

#include <string>

#include "vgapc/picture/picture.h"
#include "vgapc/prepare/fit.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

class PerceivedPicture;

struct ReportInput {
  std::string program;      // as shown: "HUEBLEND"
  std::string source_path;  // the host file the program read
  std::string judged_by;    // the picture compared with, when not that file
  std::string halftone;     // the halftoning that made the file, if known
  int file_width = 0;       // the picture file's own size
  int file_height = 0;
  // When the file is not in the form the program shows as intended, what
  // the program does with it, in words; empty otherwise.
  std::string form_problem;
  // Screen-sized pictures, 8-bit sRGB: the source fitted into `region` on
  // black, the perceived picture, and the two frames behind it.
  Picture source;
  Picture perceived;
  Picture frames[2];
  Rect region;  // the part of the screen the picture is fitted to
};

struct ReportModule {
  unsigned size;
  // Works out the figures and writes the sheet (PNG) and, unless `json` is
  // empty, the figures as one JSON object.
  bool (*write)(const ReportInput& in, const std::string& sheet,
                const std::string& json, std::string* error);
};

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
