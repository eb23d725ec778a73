// Port I/O and the interrupt flag on a real PC.
#include "platform/pc.h"

namespace pc {

uint8_t inb(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

void outb(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// One word cycle: the low byte reaches `port`, the high byte port + 1.
void outw(uint16_t port, uint16_t value) {
  asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port));
}

// "memory": no store may move across a change of the interrupt flag, or a
// handler could see half of an update.
void cli() { asm volatile("cli" : : : "memory"); }
void sti() { asm volatile("sti" : : : "memory"); }

}  // namespace pc
