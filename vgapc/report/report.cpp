// The comparison sheet: the module vgapc-report.so, with Little CMS and
// libimagequant.
#include "vgapc/report/report_module.h"

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "vgapc/module/module.h"
#include "vgapc/paths/output_file.h"
#include "vgapc/picture/png_writer.h"
#include "vgapc/report/report_colour.h"
#include "vgapc/report/report_figures.h"
#include "vgapc/report/report_palette.h"
#include "vgapc/report/report_sheet.h"

namespace vgapc {

namespace {

// A JSON string: quotes, backslashes and control characters escaped; other
// bytes as they are (a host path is bytes, most often UTF-8).
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += (char)c;
    } else if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += (char)c;
    }
  }
  return out + "\"";
}

// Not a number (a ratio to no light) as null.
std::string number(double v) {
  if (std::isnan(v)) return "null";
  char s[32];
  snprintf(s, sizeof s, "%.4f", v);
  return s;
}

std::string spread(const Spread& s) {
  return "{\"mean\": " + number(s.mean) + ", \"p95\": " + number(s.p95) + "}";
}

std::string closeness(const Closeness& c) {
  return "{\"ciede2000\": " + spread(c.ciede2000) +
         ", \"scielab\": " + spread(c.scielab) +
         ", \"colours\": " + std::to_string(c.colours) +
         ", \"light_ratio\": " + number(c.light_ratio) + "}";
}

std::string json_of(const ReportInput& in, const Figures& f) {
  const Rect& r = in.region;
  std::string j = "{\n";
  j += "  \"program\": " + quoted(in.program) + ",\n";
  j += "  \"source\": {\"path\": " + quoted(in.source_path) +
       ", \"width\": " + std::to_string(in.file_width) +
       ", \"height\": " + std::to_string(in.file_height) +
       ", \"colours\": " + std::to_string(f.source_colours) +
       ", \"light\": " + number(f.source_light) + ", \"form_problem\": " +
       (in.form_problem.empty() ? "null" : quoted(in.form_problem)) +
       ", \"judged_by\": " +
       (in.judged_by.empty() ? "null" : quoted(in.judged_by)) +
       ", \"halftone\": " +
       (in.halftone.empty() ? "null" : quoted(in.halftone)) + "},\n";
  j += "  \"screen\": {\"width\": " + std::to_string(in.perceived.width) +
       ", \"height\": " + std::to_string(in.perceived.height) + "},\n";
  j += "  \"region\": {\"x\": " + std::to_string(r.x) +
       ", \"y\": " + std::to_string(r.y) +
       ", \"width\": " + std::to_string(r.width) +
       ", \"height\": " + std::to_string(r.height) + "},\n";
  j += "  \"viewing\": {\"samples_per_degree_x\": " +
       number(f.viewing.samples_per_degree_x) +
       ", \"samples_per_degree_y\": " + number(f.viewing.samples_per_degree_y) +
       "},\n";
  j += "  \"perceived\": " + closeness(f.perceived) + ",\n";
  j += "  \"perceived_light_doubled\": " +
       closeness(f.perceived_doubled) + ",\n";
  j += "  \"palette256\": " + closeness(f.palette) + ",\n";
  j += "  \"brightness_loss\": " +
       number(f.brightness_loss) + ",\n";
  const SheetLayout l = sheet_layout();
  auto place = [](const char* name, const PanelPlace& p) {
    return std::string("\"") + name + "\": {\"x\": " + std::to_string(p.x) +
           ", \"y\": " + std::to_string(p.y) + "}";
  };
  j += "  \"sheet\": {\"width\": " + std::to_string(l.width) +
       ", \"height\": " + std::to_string(l.height) +
       ", \"panel_width\": " + std::to_string(kPanelWidth) +
       ", \"panel_height\": " + std::to_string(kPanelHeight) +
       ", \"panels\": {" + place("source", l.source) + ", " +
       place("perceived", l.perceived) + ", " +
       place("palette256", l.palette) + ", " + place("flicker", l.flicker) +
       "}},\n";
  j += "  \"flicker\": {\"mean\": " + number(f.flicker_mean) +
       ", \"threshold\": " + number(kFlickerThreshold) +
       ", \"share_above\": " + number(f.flicker_share) + "}\n";
  return j + "}\n";
}

bool write_text(const std::string& path, const std::string& text,
                const std::vector<std::string>& inputs, std::string* error) {
  OutputFile out;
  if (!out.open(path, inputs, error)) return false;
  if (fwrite(text.data(), 1, text.size(), out.file()) != text.size()) {
    *error = "cannot write " + path;
    return false;
  }
  return out.commit(error);
}

bool write(const ReportInput& in, const std::string& sheet_path,
           const std::string& json_path, std::string* error) {
  ColourScience colour;
  if (!colour.ok()) {
    *error = "the colour-management library does not start";
    return false;
  }
  Picture palette;
  if (!render_256(in.source, in.region, &palette, error)) return false;
  Figures f = work_out(in, palette, colour);
  Picture sheet;
  if (!draw_sheet(in, palette, f, &sheet, error)) return false;
  // The picture compared is read, never written over.
  std::vector<std::string> inputs = {in.source_path};
  if (!write_png(sheet_path, sheet.width, sheet.height, sheet.rgb.data(),
                 error, inputs))
    return false;
  return json_path.empty() ||
         write_text(json_path, json_of(in, f), inputs, error);
}

}  // namespace

const ReportModule kReportModule = {sizeof(ReportModule), write};

}  // namespace vgapc

VGAPC_MODULE_ENTRY(vgapc::kReportModule)
