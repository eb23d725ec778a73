// Range tests and checked 32-bit division, as compiled code calls them.
// A failure stops the program through the run-time error stop, reported at
// the call in the failing step.
#ifndef RUNTIME_CHECKS_H
#define RUNTIME_CHECKS_H

#include <stdint.h>

namespace rt {

// `value` if lo <= value <= hi, else run-time error 201.
__attribute__((noinline, noclone)) int32_t RangeCheck(int32_t value,
                                                      int32_t lo, int32_t hi);
__attribute__((noinline, noclone)) uint32_t RangeCheckU(uint32_t value,
                                                        uint32_t lo,
                                                        uint32_t hi);

// Quotient and remainder, truncated towards zero; run-time error 200 on a
// zero divisor, and on the one signed quotient that does not fit
// (-2147483648 div -1), which the processor's divide also refuses. The
// remainder of that division is 0.
__attribute__((noinline, noclone)) uint32_t DivU32(uint32_t a, uint32_t b);
__attribute__((noinline, noclone)) uint32_t ModU32(uint32_t a, uint32_t b);
__attribute__((noinline, noclone)) int32_t DivS32(int32_t a, int32_t b);
__attribute__((noinline, noclone)) int32_t ModS32(int32_t a, int32_t b);

}  // namespace rt

#endif
