// The page has no threads: the halftoning's passes run on the caller's.
#include "vgapc/prepare/halftone/halftone_work.h"

namespace vgapc {

struct RowPool::Shared {};

RowPool::RowPool(int) {}
RowPool::~RowPool() = default;

void RowPool::rows(int rows, const std::function<void(int, int)>& fn) {
  fn(0, rows);
}

}  // namespace vgapc
