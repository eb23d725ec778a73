#include "runtime/checks.h"

#include "runtime/system.h"

namespace rt {

namespace {

constexpr int32_t kMinInt32 = -2147483647 - 1;

bool DivideFails(int32_t a, int32_t b) {
  return b == 0 || (a == kMinInt32 && b == -1);
}

}  // namespace

int32_t RangeCheck(int32_t value, int32_t lo, int32_t hi) {
  if (value < lo || value > hi)
    ErrorAt(kRangeCheck, __builtin_return_address(0));
  return value;
}

uint32_t RangeCheckU(uint32_t value, uint32_t lo, uint32_t hi) {
  if (value < lo || value > hi)
    ErrorAt(kRangeCheck, __builtin_return_address(0));
  return value;
}

uint32_t DivU32(uint32_t a, uint32_t b) {
  if (b == 0) ErrorAt(kDivisionByZero, __builtin_return_address(0));
  return a / b;
}

uint32_t ModU32(uint32_t a, uint32_t b) {
  if (b == 0) ErrorAt(kDivisionByZero, __builtin_return_address(0));
  return a % b;
}

int32_t DivS32(int32_t a, int32_t b) {
  if (DivideFails(a, b)) ErrorAt(kDivisionByZero, __builtin_return_address(0));
  return a / b;
}

int32_t ModS32(int32_t a, int32_t b) {
  if (b == 0) ErrorAt(kDivisionByZero, __builtin_return_address(0));
  if (b == -1) return 0;  // the divide would fault on -2147483648
  return a % b;
}

}  // namespace rt
