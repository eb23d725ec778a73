// The terminal picture's side in vgapc itself: libchafa comes with the
// module.
#include "vgapc/terminal/terminal_picture.h"

#include "vgapc/module/module.h"

namespace vgapc {

std::unique_ptr<TerminalPainter> open_terminal_painter(const TerminalTraits& t,
                                                      std::string* error) {
  std::string why;
  const TerminalPictureModule* m =
      load_module<TerminalPictureModule>("terminal-picture", &why);
  if (!m) {
    *error = "no pictures in the terminal: " + why;
    return nullptr;
  }
  return m->open(t);
}

CellBox fit_4_to_3(int columns, int rows, int cell_width, int cell_height) {
  if (cell_width <= 0 || cell_height <= 0) {
    cell_width = 1;
    cell_height = 2;
  }
  CellBox b;
  if (columns < 1 || rows < 1) return b;
  // Across: rows * cell height * 4/3 of picture, in cells, rounded.
  long across = ((long)rows * cell_height * 8 + 3L * cell_width) /
                (6L * cell_width);
  if (across <= columns) {
    b.columns = across < 1 ? 1 : (int)across;
    b.rows = rows;
  } else {
    long down = ((long)columns * cell_width * 6 + 4L * cell_height) /
                (8L * cell_height);
    b.columns = columns;
    b.rows = down < 1 ? 1 : (int)down;
  }
  return b;
}

}  // namespace vgapc
