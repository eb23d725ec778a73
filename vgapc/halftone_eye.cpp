#include "vgapc/halftone_work.h"

namespace vgapc {

struct EyeSearch::State {
  HalftoneJob::Work* w;
};

EyeSearch::EyeSearch(HalftoneJob::Work* w) : s_(new State{w}) {}
EyeSearch::~EyeSearch() = default;
bool EyeSearch::step() { return false; }
double EyeSearch::progress() const { return 1; }

}  // namespace vgapc
