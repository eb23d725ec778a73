// Virtual time: the emulated PC's only clock.
#ifndef EMU_CLOCK_H
#define EMU_CLOCK_H

#include <stdint.h>

namespace emu {

// Picoseconds since power-on. 2^64 ps is about 213 days of virtual time.
typedef uint64_t Time;

constexpr Time kSecond = 1000000000000ull;
constexpr Time kMillisecond = 1000000000ull;
constexpr Time kMicrosecond = 1000000ull;
constexpr Time kNever = ~0ull;

// What the bus charges for one platform call.
constexpr Time kIoCost = 1 * kMicrosecond;      // an ISA I/O cycle
constexpr Time kMemCost = kMicrosecond / 2;     // a display-memory cycle
constexpr Time kIntCost = 5 * kMicrosecond;     // INT, service entry, IRET
constexpr Time kFlagCost = kMicrosecond / 10;   // CLI, STI

// Whole cycles of a clock of `hz` completed at time t.
inline uint64_t cycles_at(Time t, uint64_t hz) {
  return (uint64_t)((unsigned __int128)t * hz / kSecond);
}

// The first time at which `n` cycles of a clock of `hz` are complete.
inline Time time_of_cycle(uint64_t n, uint64_t hz) {
  return (Time)(((unsigned __int128)n * kSecond + hz - 1) / hz);
}

}  // namespace emu

#endif
