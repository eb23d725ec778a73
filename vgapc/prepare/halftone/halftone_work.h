// Inside a halftoning job: the picture as linear light, the colours each
// level gives, the levels chosen so far, and the steps of each method.
#ifndef VGAPC_PREPARE_HALFTONE_HALFTONE_WORK_H
#define VGAPC_PREPARE_HALFTONE_HALFTONE_WORK_H

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "vgapc/prepare/halftone/halftone.h"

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

// Threads kept for a job's passes, so that each pass costs no thread
// starts. With one thread the caller's thread does all.
class RowPool {
 public:
  explicit RowPool(int threads);
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;
  // Runs fn(first_row, end_row) over rows 0..rows-1, split among the
  // threads, and returns when all is done.
  void rows(int rows, const std::function<void(int, int)>& fn);

  struct Shared;

 private:
  std::unique_ptr<Shared> s_;
};

class EyeSearch;

struct HalftoneJob::Work {
  Viewer viewer;
  HalftoneOptions options;
  int width = 0, height = 0;
  const PairColours* pairs = nullptr;
  Ramps ramps;
  std::vector<double> target;   // linear light of the fitted picture
  std::vector<uint8_t> choice;  // per pixel and channel: index into the ramp
  std::vector<uint8_t> fixed;   // per pixel: outside the picture, kept black
  Picture fitted;
  Picture file;
  int stage = 0;
  bool done = false;
  double progress = 0;
  std::unique_ptr<EyeSearch> eye;
  std::unique_ptr<RowPool> pool;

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
