// Graphics screens drawn in the terminal that vgapc writes to.
//
// The drawing itself is done by libchafa, in the module
// vgapc-terminal-picture.so (vgapc/module/module.h), loaded when the first
// graphics screen is to be drawn: it picks what the terminal understands
// (sixel, the kitty or iTerm2 image protocols, or coloured block
// characters) and scales the picture into a box of character cells.
#ifndef VGAPC_TERMINAL_TERMINAL_PICTURE_H
#define VGAPC_TERMINAL_TERMINAL_PICTURE_H

#include <stdint.h>
#include <memory>
#include <string>

namespace vgapc {

// What the terminal is known to offer.
struct TerminalTraits {
  char** envp = nullptr;       // its environment (TERM, COLORTERM, ...)
  bool answers_sixel = false;  // its device attributes name sixel graphics
  int cell_width = 0;          // pixels of a cell, 0 when it does not say
  int cell_height = 0;
};

class TerminalPainter {
 public:
  virtual ~TerminalPainter() = default;
  // The bytes that draw `rgb` (8-bit RGB, rows top down) scaled into a box
  // of `columns` x `rows` cells from the cursor on.
  virtual std::string draw(const uint8_t* rgb, int width, int height,
                           int columns, int rows) = 0;
};

// The module's table.
struct TerminalPictureModule {
  unsigned size;
  std::unique_ptr<TerminalPainter> (*open)(const TerminalTraits& t);
};

// The painter for this terminal; null with a one-line reason when the
// module is missing.
std::unique_ptr<TerminalPainter> open_terminal_painter(const TerminalTraits& t,
                                                      std::string* error);

// The box of cells, as large as fits in `columns` x `rows` with a 4:3
// picture, as a VGA monitor shows every mode, for cells of the given
// pixel size (0: the usual 1:2).
struct CellBox {
  int columns = 0, rows = 0;
};
CellBox fit_4_to_3(int columns, int rows, int cell_width, int cell_height);

}  // namespace vgapc

#endif
