#include "runtime/vectors.h"

#include "runtime/system.h"

namespace rt {

namespace {

constexpr uint16_t kVectorTableSeg = 0x0000;

// The table is written with interrupts off, so no interrupt meets a vector
// whose offset and segment belong to different handlers.
pc::FarAddr SwapVector(uint8_t n, pc::FarAddr a) {
  uint16_t at = (uint16_t)(n * 4u);
  pc::cli();
  uint16_t off = pc::peekw(kVectorTableSeg, at);
  uint16_t seg = pc::peekw(kVectorTableSeg, (uint16_t)(at + 2));
  pc::pokew(kVectorTableSeg, at, pc::far_off(a));
  pc::pokew(kVectorTableSeg, (uint16_t)(at + 2), pc::far_seg(a));
  pc::sti();
  return pc::make_far(seg, off);
}

}  // namespace

void TakeVector(uint8_t n, pc::Handler h) {
  if (state.SavedCount >= kMaxSavedVectors) return;
  pc::FarAddr a = pc::handler_address(h);
  if (!a) return;  // no entry for the handler: keep the vector as it is
  SavedVector& s = state.SavedVectors[state.SavedCount];
  s.Number = n;
  s.Previous = SwapVector(n, a);
  state.SavedCount++;
}

void RestoreVectors() {
  while (state.SavedCount) {
    state.SavedCount--;
    const SavedVector& s = state.SavedVectors[state.SavedCount];
    SwapVector(s.Number, s.Previous);
  }
}

}  // namespace rt
