// The comparison sheet as a picture: four panels at the monitor's 4:3,
// labelled and with their figures, in the console font.
#ifndef VGAPC_REPORT_REPORT_SHEET_H
#define VGAPC_REPORT_REPORT_SHEET_H

#include <string>

#include "vgapc/picture/picture.h"
#include "vgapc/report/report_figures.h"
#include "vgapc/report/report_module.h"

namespace vgapc {

// Each panel shows the whole screen at this size.
constexpr int kPanelWidth = 640;
constexpr int kPanelHeight = 480;

// Where the panels lie on the sheet: the top left of each.
struct PanelPlace {
  int x = 0;
  int y = 0;
};
struct SheetLayout {
  int width = 0;
  int height = 0;
  PanelPlace source, perceived, palette, flicker;
};
SheetLayout sheet_layout();

bool draw_sheet(const ReportInput& in, const Picture& palette,
                const Figures& f, Picture* sheet, std::string* error);

}  // namespace vgapc

#endif
