// What the report's side in vgapc hands the module vgapc-report.so, and the
// module's table: the types that the module's pieces (the sheet, the
// figures) share with the report's side, below the report's top.
#ifndef VGAPC_REPORT_REPORT_MODULE_H
#define VGAPC_REPORT_REPORT_MODULE_H

#include <string>

#include "vgapc/picture/picture.h"

namespace vgapc {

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

}  // namespace vgapc

#endif
