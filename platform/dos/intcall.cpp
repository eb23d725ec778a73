// The software interrupt call on a real PC.
//
// INT takes its number from the instruction, so instead of one stub per
// number the call does what INT does: push the flags, clear the interrupt
// flag and call far through the vector table. The service returns with IRET
// or RETF 2 as it would to an INT.
#include "platform/pc.h"

namespace pc {

// Regs offsets: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14,
// carry 16, zero 17.
static_assert(sizeof(Regs) == 18, "the assembly below knows this layout");

__attribute__((naked)) void intcall(uint8_t n, Regs& r) {
  asm(".code16\n\t"
      "pushl %ebp\n\t"
      "pushl %ebx\n\t"
      "pushl %esi\n\t"
      "pushl %edi\n\t"
      "movl %esp, %ebp\n\t"        // n at 20(%ebp), &r at 24(%ebp)
      "movl 24(%ebp), %esi\n\t"
      // The vector, read now as INT would read it.
      "movzbw 20(%ebp), %bx\n\t"
      "shlw $2, %bx\n\t"
      "xorw %ax, %ax\n\t"
      "movw %ax, %fs\n\t"
      "pushw %fs:2(%bx)\n\t"
      "pushw %fs:(%bx)\n\t"
      // The flags that the service is entered with: carry and zero from r.
      "pushfw\n\t"
      "popw %ax\n\t"
      "andw $0xffbe, %ax\n\t"
      "cmpb $0, 16(%si)\n\t"
      "je 1f\n\t"
      "orb $0x01, %al\n"
      "1:\tcmpb $0, 17(%si)\n\t"
      "je 2f\n\t"
      "orb $0x40, %al\n"
      "2:\tpushw %ax\n\t"
      "movw 0(%si), %ax\n\t"
      "movw 2(%si), %bx\n\t"
      "movw 4(%si), %cx\n\t"
      "movw 6(%si), %dx\n\t"
      "movw 10(%si), %di\n\t"
      "movw 14(%si), %es\n\t"
      "pushw 12(%si)\n\t"
      "movw 8(%si), %si\n\t"
      "popw %ds\n\t"
      "popfw\n\t"
      "pushfw\n\t"
      "cli\n\t"
      "lcallw *%ss:2(%esp)\n\t"
      // Back from the service: its results into r. SS is still the
      // program's segment, and so DS and ES must be again.
      "pushfw\n\t"
      "pushw %ds\n\t"
      "pushw %si\n\t"
      "pushw %ss\n\t"
      "popw %ds\n\t"
      "movl 34(%esp), %esi\n\t"  // &r; some BIOSes lose BP
      "movw %ax, 0(%si)\n\t"
      "movw %bx, 2(%si)\n\t"
      "movw %cx, 4(%si)\n\t"
      "movw %dx, 6(%si)\n\t"
      "movw %di, 10(%si)\n\t"
      "movw %es, 14(%si)\n\t"
      "popw 8(%si)\n\t"
      "popw 12(%si)\n\t"
      "popw %ax\n\t"
      "movb %al, %ah\n\t"
      "andb $0x01, %al\n\t"
      "movb %al, 16(%si)\n\t"
      "shrb $6, %ah\n\t"
      "andb $0x01, %ah\n\t"
      "movb %ah, 17(%si)\n\t"
      "pushw %ss\n\t"
      "popw %es\n\t"
      "addl $4, %esp\n\t"          // the vector
      "popl %edi\n\t"
      "popl %esi\n\t"
      "popl %ebx\n\t"
      "popl %ebp\n\t"
      "retl\n\t"
      ".code16gcc");
}

}  // namespace pc
