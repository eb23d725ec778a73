/*
 * Hands out first-fit runs of grains with heap.Used as the sole record of what is taken, so a
 * FreeMem size that rounds to another grain count than GetMem's frees too few or too many.
 */
#include "runtime/heap.h"

#include "runtime/system.h"

namespace rt {

HeapState heap;

namespace {

uint16_t GrainsFor(uint16_t size) {
  // Rounds up: 17 bytes give 32 / 16 = 2 grains.
  return (uint16_t)((size + (kHeapGrain - 1u)) / kHeapGrain);
}

}  // namespace

void* GetMem(uint16_t size) {
  if (size == 0) return nullptr;
  uint16_t need = GrainsFor(size);
  uint16_t run = 0;
  for (uint16_t g = 0; g < kHeapGrains; g++) {
    run = heap.Used[g] ? 0 : (uint16_t)(run + 1);
    if (run == need) {
      // The run ends at g: with need 3 and g 5 it is grains 3 to 5.
      uint16_t first = (uint16_t)(g + 1 - need);
      for (uint16_t i = first; i <= g; i++) heap.Used[i] = true;
      return &heap.Arena[first * kHeapGrain];
    }
  }
  ErrorAt(kHeapOverflow, __builtin_return_address(0));
}

void FreeMem(void* p, uint16_t size) {
  uint8_t* b = (uint8_t*)p;
  if (!b || b < heap.Arena || b >= heap.Arena + kHeapSize) return;
  uint16_t at = (uint16_t)(b - heap.Arena);
  if (at % kHeapGrain) return;
  uint16_t first = (uint16_t)(at / kHeapGrain);
  uint16_t count = GrainsFor(size);
  for (uint16_t i = first; i < kHeapGrains && i < first + count; i++)
    heap.Used[i] = false;
}

uint16_t MemAvail() {
  uint16_t free = 0;
  for (uint16_t g = 0; g < kHeapGrains; g++)
    if (!heap.Used[g]) free = (uint16_t)(free + kHeapGrain);
  return free;
}

}  // namespace rt
