// Where a picture goes on a program's screen, its proportions kept as the
// monitor shows them. Both screens fill a 4:3 monitor, so their pixels are
// not square: a 320 x 400 pixel is 5/3 as wide as it is high, a 320 x 200
// pixel 5/6.
#ifndef VGAPC_PREPARE_FIT_H
#define VGAPC_PREPARE_FIT_H

#include "vgapc/picture/picture.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

// A grid of pixels and the area it fills on the monitor (in any unit).
struct Grid {
  int width = 0;
  int height = 0;
  double display_width = 4;
  double display_height = 3;
};

enum class FitMode {
  kLetterbox,  // all of the picture, centred; the rest shows the background
  kFill,       // all of the grid; the picture cropped evenly on two sides
};

struct Fit {
  Rect source;  // the part of the source picture that is shown
  Rect target;  // where that part lands on the grid
};

// Source pixels are taken as square. Sizes are rounded to the nearest whole
// pixel (at least 1); an odd pixel left over by centring goes right or down.
Fit fit_picture(int source_width, int source_height, const Grid& grid,
                FitMode mode);

// A source prepared for a viewer: the prepared file's grid and the source's
// place in it, and where the program's screen shows it.
struct Layout {
  Grid file;       // the prepared file's pixels, rows top down
  Fit fit;         // the source's part and its place in the file
  Grid screen;     // the program's screen: 320 x 400 or 320 x 200 at 4:3
  Rect on_screen;  // the picture's place on the screen
};

// HUEBLEND: 640 columns (averaged in pairs onto its 320) when the source has
// at least as many columns as the picture takes at 640, else 320 read one to
// one; 200 rows (doubled onto its 400) when the source has no more rows than
// the picture takes at 200, else 400. RLEVIEW: always 319 x 199, the columns
// and rows that its mapping draws one to one (screen column 319 and row 199
// stay black).
Layout prepared_layout(Viewer v, int source_width, int source_height,
                       FitMode mode);

// The same for a file whose pixels are chosen one by one for the screen:
// HUEBLEND 320 x 400, drawn one to one; RLEVIEW as above.
Layout halftoned_layout(Viewer v, int source_width, int source_height,
                        FitMode mode);

// The file's grid of `layout`, black as the rest of the screen is, with
// `sized` (the source's part at the fit's target size) at its place.
Picture placed_in_file(const Layout& layout, const Picture& sized);

}  // namespace vgapc

#endif
