// The memory routines that the compiler may call (structure copies,
// clearing of arrays): no library is linked.
#include <stddef.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  void* d = dst;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dst;
}

void* memset(void* dst, int c, size_t n) {
  void* d = dst;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
  return dst;
}

// Overlapping upwards: copy from the top down.
void* memmove(void* dst, const void* src, size_t n) {
  if ((const char*)dst <= (const char*)src ||
      (const char*)dst >= (const char*)src + n)
    return memcpy(dst, src, n);
  void* d = (char*)dst + n - 1;
  const void* s = (const char*)src + n - 1;
  asm volatile("std\n\t"
               "rep movsb\n\t"
               "cld"
               : "+D"(d), "+S"(s), "+c"(n)
               :
               : "memory");
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = (const unsigned char*)a;
  const unsigned char* q = (const unsigned char*)b;
  for (; n; n--, p++, q++)
    if (*p != *q) return *p - *q;
  return 0;
}

}  // extern "C"
