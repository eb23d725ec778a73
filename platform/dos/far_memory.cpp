// Far memory on a real PC: FS reaches the segment, because compiled code
// keeps DS, ES and SS on the program's own segment (string instructions
// take ES to be DS).
#include "platform/pc.h"

namespace pc {

uint8_t peekb(uint16_t seg, uint16_t off) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\t"
               "movb %%fs:(%2), %0"
               : "=q"(v)
               : "r"(seg), "r"((uint32_t)off));
  return v;
}

uint16_t peekw(uint16_t seg, uint16_t off) {
  uint16_t v;
  asm volatile("movw %w1, %%fs\n\t"
               "movw %%fs:(%2), %0"
               : "=r"(v)
               : "r"(seg), "r"((uint32_t)off));
  return v;
}

void pokeb(uint16_t seg, uint16_t off, uint8_t value) {
  asm volatile("movw %w0, %%fs\n\t"
               "movb %2, %%fs:(%1)"
               :
               : "r"(seg), "r"((uint32_t)off), "q"(value));
}

void pokew(uint16_t seg, uint16_t off, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\t"
               "movw %2, %%fs:(%1)"
               :
               : "r"(seg), "r"((uint32_t)off), "r"(value));
}

// rep stosw writes through ES, so ES is lent to the segment for the fill.
void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count) {
  uint32_t di = off, cx = count;
  asm volatile("pushw %%es\n\t"
               "movw %w2, %%es\n\t"
               "rep stosw\n\t"
               "popw %%es"
               : "+D"(di), "+c"(cx)
               : "r"(seg), "a"(value));
}

// A .COM program is one segment: its data lies at DS:offset.
FarAddr far_data(const void* p, uint16_t size) {
  uint16_t ds;
  asm("movw %%ds, %0" : "=r"(ds));
  return make_far(ds, (uint16_t)(uintptr_t)p);
}

// The prefix heads the program's segment.
uint16_t psp() {
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// The image starts at offset 100h, after the prefix.
uint32_t code_offset(const void* code) {
  return (uint16_t)((uint16_t)(uintptr_t)code - 0x100);
}

}  // namespace pc
