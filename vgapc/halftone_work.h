// Inside a halftoning job: the picture as linear light, the colours each
// level gives, the levels chosen so far, and the steps of each method.
#ifndef VGAPC_HALFTONE_WORK_H
#define VGAPC_HALFTONE_WORK_H

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "vgapc/halftone.h"

namespace vgapc {

// The pair colours are one ramp per channel: the red of a pixel depends on
// its red level alone, and so on. Light doubled, as the comparison sheet
// judges the perceived picture, clipped at white.
struct Ramps {
  int count[3] = {16, 16, 16};
  // The levels a method may choose, in order (HUEBLEND's blue 1 shows as 0
  // and is left out, so that the file keeps the plainer value).
  int level[3][16] = {};
  double linear[3][16] = {};  // linear light of level[c][i]
};
Ramps ramps_of(const PairColours& p);

// Runs fn(first_row, end_row) over rows 0..rows-1 on up to `threads`
// threads; on the caller's thread alone when threads is 1.
void parallel_rows(int threads, int rows,
                   const std::function<void(int, int)>& fn);

class EyeSearch;

struct HalftoneJob::Work {
  Viewer viewer;
  HalftoneOptions options;
  int width = 0, height = 0;
  const PairColours* pairs = nullptr;
  Ramps ramps;
  std::vector<double> target;   // linear light of the fitted picture
  std::vector<uint8_t> choice;  // per pixel and channel: index into the ramp
  Picture fitted;
  Picture file;
  int stage = 0;
  bool done = false;
  double progress = 0;
  std::unique_ptr<EyeSearch> eye;

  Work();
  ~Work();
  // The file's pixels from the choices.
  void write_file();
};

// Steps of the methods.
void choose_nearest(HalftoneJob::Work* w);
void diffuse(HalftoneJob::Work* w);

// The search against the eye model, in slices.
class EyeSearch {
 public:
  explicit EyeSearch(HalftoneJob::Work* w);
  ~EyeSearch();
  // One slice; false when the search has ended.
  bool step();
  double progress() const;

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace vgapc

#endif
