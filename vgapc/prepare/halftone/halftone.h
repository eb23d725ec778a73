// Halftoning for the colour pairs: the levels a prepared file gives each
// pixel, chosen against the colours the screen shows for them, and the
// 8-bit file values whose rounding by the program gives exactly those
// levels.
//
// Window-free and library-free, so the web page builds it too: no
// exceptions are thrown, and the work runs on one thread unless asked for
// more. A HalftoneJob runs in slices (step()) so that a caller can show
// progress, stay responsive or give up between them.
#ifndef VGAPC_PREPARE_HALFTONE_HALFTONE_H
#define VGAPC_PREPARE_HALFTONE_HALFTONE_H

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "vgapc/picture/picture.h"
#include "vgapc/programs/viewer.h"

namespace vgapc {

enum class Halftone {
  kNone,       // the fitted picture as it is: the program's own rounding
  kNearest,    // each pixel the nearest pair colour (CIEDE2000)
  kDiffusion,  // serpentine Floyd-Steinberg over the pair colours
  kEye,        // a search against the eye's blur (S-CIELAB's filters)
};

// "none", "nearest", "diffusion", "eye"; false for anything else.
bool parse_halftone(const std::string& s, Halftone* h);
const char* halftone_name(Halftone h);

// The levels of one pixel as the program takes them.
struct Levels {
  uint8_t red, green, blue;
};

// Level ranges: red and green 0..15 for both programs; blue 0..15 for
// HUEBLEND (0 and 1 shown alike), 0..14 for RLEVIEW.
int blue_levels(Viewer v);

// The 8-bit file values (red, green, blue) that the program rounds to `l`:
// HUEBLEND's ordered dither never raises them, RLEVIEW's conversion of
// 24-bit pixels lands on them.
void file_value(Viewer v, const Levels& l, uint8_t rgb[3]);

// What the eye sees for each level triple, as the screen shows it: the
// program's palette through its DAC path (HUEBLEND's fade ends at 255/256),
// each frame's DAC values taken to 8 bits and mixed in linear light, as
// the perceived picture is.
struct PairColours {
  // Perceived 8-bit sRGB of levels (r, g, b): index (b * 16 + g) * 16 + r.
  uint8_t perceived[16 * 16 * 16][3];
  // Relative luminance (white 1) of the two frames' difference at each
  // level triple: how much the pixel flickers.
  float flicker[16 * 16 * 16];
  int blue_levels;
  static int index(int r, int g, int b) { return (b * 16 + g) * 16 + r; }
};
// Worked out once per program, from its own palette code run on an
// emulated PC.
const PairColours& pair_colours(Viewer v);

struct HalftoneOptions {
  Halftone method = Halftone::kEye;
  // Weight of the flicker penalty (0: none): how many units of the eye
  // model's squared difference a pixel that flickers visibly costs.
  double flicker = 0;
  int threads = 1;  // 1 runs on the caller's thread alone
  // The part of the file the picture fills (width 0: all of it). The rest
  // stays black, whatever the eye's blur would put there.
  int x = 0, y = 0, width = 0, height = 0;
};

// The grid a halftoned file has: HUEBLEND 320 x 400 (drawn one to one),
// RLEVIEW 319 x 199.
void halftone_grid(Viewer v, int* width, int* height);

// One halftoning of a fitted picture (file-sized, 8-bit sRGB, the grid of
// halftone_grid for any method but kNone) into the file's 8-bit pixels.
class HalftoneJob {
 public:
  HalftoneJob(Viewer v, const Picture& fitted, const HalftoneOptions& o);
  ~HalftoneJob();
  HalftoneJob(const HalftoneJob&) = delete;
  HalftoneJob& operator=(const HalftoneJob&) = delete;

  // Does one slice of the work (a pass or part of one, a fraction of a
  // second at most for a full-screen picture); false once all is done.
  bool step();
  // How much is done, 0 to 1.
  double progress() const;
  // The file's pixels; complete once step() has returned false.
  const Picture& result() const;

  struct Work;

 private:
  std::unique_ptr<Work> work_;
};

// The whole job at once. `progress` (may be empty) is called after every
// slice with the share done; returning false cancels, and then halftone()
// returns false and leaves *file untouched.
bool halftone(Viewer v, const Picture& fitted, const HalftoneOptions& o,
              Picture* file,
              const std::function<bool(double done)>& progress = nullptr);

}  // namespace vgapc

#endif
