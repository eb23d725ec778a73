/*
 * Works out where a source picture lands on a viewer's pixel grid, and copies a resized picture to
 * that place. fit_picture compares the source's proportions with those of the grid's area on the
 * monitor, then crops the source or shrinks the target. The two layout functions choose a grid for
 * the viewer, call it, and record the place in both file and screen pixels. placed_in_file then
 * needs a picture already resized to the layout's target.
 */
#include "vgapc/prepare/fit.h"

#include <math.h>
#include <string.h>

namespace vgapc {

namespace {

int rounded(double v, int most) {
  int n = (int)lround(v);
  return n < 1 ? 1 : n > most ? most : n;
}

Grid screen_grid(int width, int height) {
  Grid g;
  g.width = width;
  g.height = height;
  return g;
}

}  // namespace

Fit fit_picture(int source_width, int source_height, const Grid& grid,
                FitMode mode) {
  Fit f;
  f.source = {0, 0, source_width, source_height};
  f.target = {0, 0, grid.width, grid.height};
  // An empty source has no proportions to divide by, so it gets the whole grid as its target.
  if (source_width <= 0 || source_height <= 0) return f;
  double picture = (double)source_width / source_height;
  double area = grid.display_width / grid.display_height;
  // A 1920 x 1080 source is wider than 4:3. Filling keeps 1080 * 4 / 3 = 1440 of its columns from
  // x = 240; letterboxing on 320 x 200 gives 150 rows from y = 25.
  if (mode == FitMode::kFill) {
    if (picture > area) {
      f.source.width = rounded(source_height * area, source_width);
      f.source.x = (source_width - f.source.width) / 2;
    } else {
      f.source.height = rounded(source_width / area, source_height);
      f.source.y = (source_height - f.source.height) / 2;
    }
    return f;
  }
  if (picture > area) {
    f.target.height = rounded(grid.height * area / picture, grid.height);
    f.target.y = (grid.height - f.target.height) / 2;
  } else {
    f.target.width = rounded(grid.width * picture / area, grid.width);
    f.target.x = (grid.width - f.target.width) / 2;
  }
  return f;
}

Layout prepared_layout(Viewer v, int source_width, int source_height,
                       FitMode mode) {
  Layout l;
  if (v == Viewer::kRleview) {
    // Its mapping draws file column x at x * 319 / width: 319 x 199 is one
    // to one, on 319/320 and 199/200 of the 4:3 screen.
    l.screen = screen_grid(320, 200);
    l.file = screen_grid(319, 199);
    l.file.display_width = 4.0 * 319 / 320;
    l.file.display_height = 3.0 * 199 / 200;
    l.fit = fit_picture(source_width, source_height, l.file, mode);
    l.on_screen = l.fit.target;
    return l;
  }
  l.screen = screen_grid(320, 400);
  // The picture's place is worked out on the screen's 320 columns, so that a
  // 640-column file has its edges between the pairs HUEBLEND averages, and
  // on the file's rows, so that doubled rows keep theirs.
  Fit at200 = fit_picture(source_width, source_height, screen_grid(320, 200),
                          mode);
  bool short_source = at200.source.height <= at200.target.height;
  Grid rows = screen_grid(320, short_source ? 200 : 400);
  l.fit = fit_picture(source_width, source_height, rows, mode);
  bool wide = l.fit.source.width >= 2 * l.fit.target.width;
  l.file = rows;
  // Taken before the columns are doubled, so on_screen stays in the screen's 320 columns while
  // fit.target changes to file columns.
  l.on_screen = l.fit.target;
  // A letterboxed 160 x 120 source has fewer rows than the 200 it covers, so the file is 320 x 200
  // and on_screen becomes 400 rows high.
  if (short_source) {
    l.on_screen.y *= 2;
    l.on_screen.height *= 2;
  }
  if (wide) {
    l.file.width = 640;
    l.fit.target.x *= 2;
    l.fit.target.width *= 2;
  }
  return l;
}

Layout halftoned_layout(Viewer v, int source_width, int source_height,
                        FitMode mode) {
  if (v == Viewer::kRleview)
    return prepared_layout(v, source_width, source_height, mode);
  Layout l;
  l.screen = screen_grid(320, 400);
  l.file = l.screen;
  l.fit = fit_picture(source_width, source_height, l.file, mode);
  l.on_screen = l.fit.target;
  return l;
}

Picture placed_in_file(const Layout& layout, const Picture& sized) {
  const Rect& t = layout.fit.target;
  Picture out;
  out.width = layout.file.width;
  out.height = layout.file.height;
  out.rgb.assign((size_t)out.width * out.height * 3, 0);
  // `sized` has no padding between rows, and the target must lie inside the file because the copy
  // does not clip.
  for (int y = 0; y < t.height; y++)
    memcpy(&out.rgb[((size_t)(t.y + y) * out.width + t.x) * 3],
           &sized.rgb[(size_t)y * t.width * 3], (size_t)t.width * 3);
  return out;
}

}  // namespace vgapc
