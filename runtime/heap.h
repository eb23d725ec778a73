// Heap blocks from a fixed arena of the run time's own.
//
// The arena is cut into grains of 16 bytes; a block takes the first run of
// free grains that holds it. There is no block header: FreeMem is told the
// size, as GetMem was.
#ifndef RUNTIME_HEAP_H
#define RUNTIME_HEAP_H

#include <stdint.h>

namespace rt {

constexpr uint16_t kHeapSize = 1024;
constexpr uint16_t kHeapGrain = 16;
constexpr uint16_t kHeapGrains = kHeapSize / kHeapGrain;

struct HeapState {
  alignas(kHeapGrain) uint8_t Arena[kHeapSize] = {};
  bool Used[kHeapGrains] = {};
};

extern HeapState heap;

// A block of `size` bytes (its contents undefined); run-time error 203 when
// no run of free grains is large enough. A size of 0 gives a null pointer.
__attribute__((noinline, noclone)) void* GetMem(uint16_t size);

// Gives back a block of `size` bytes from GetMem. A null pointer, or one
// that does not start a grain of the arena, is left alone.
void FreeMem(void* p, uint16_t size);

// Bytes in free grains, for tests and reports.
uint16_t MemAvail();

}  // namespace rt

#endif
