// Interrupt handlers of the program's own on a real PC.
//
// The vector table holds the address of one of a fixed set of entries. An
// entry may interrupt any code: DOS or the BIOS on a stack of their own,
// with DS anywhere and the direction flag set. So it saves every register,
// moves to a stack of the program's own (compiled code takes SS to be DS),
// loads DS and ES from CS, clears the direction flag and calls the C++
// handler with the interrupted registers in a pc::Regs. Then it puts back
// the registers as the handler left them and either returns from the
// interrupt (carry and zero into the returned flags) or jumps on to the
// address that the handler gave, with the interrupted frame untouched.
#include "platform/pc.h"

namespace {
constexpr int kSlots = 8;  // entries in the .irp list below
constexpr int kEntryStride = 16;  // bytes from one entry to the next
}  // namespace

extern "C" {
pc::Handler dos_handlers[kSlots];
extern char dos_isr_entries[];
}

// Entered from a stack that is not the program's, an entry takes the next
// slice of this area, so that an interrupt on top of a handler that called
// DOS does not overwrite the handler's stack.
#define DOS_ISR_SLICE "1024"
#define DOS_ISR_SLICES "3"

// The entries reach their scratch cells with a CS override (a .COM program
// is one segment) before DS is known. Each cell is used only while the
// interrupt flag is clear: between an entry and the handler call, and from
// the handler's return to the IRET or jump.
asm(".section .bss.dos_isr_stack,\"aw\",@nobits\n\t"
    ".balign 4\n"
    "dos_isr_stack:\n\t"
    ".skip " DOS_ISR_SLICE " * " DOS_ISR_SLICES "\n"
    "dos_isr_stack_top:\n\t"

    ".section .data.dos_isr,\"aw\",@progbits\n\t"
    ".balign 4\n"
    "dos_isr_sp:\t.long dos_isr_stack_top\n"
    "dos_isr_old_esp:\t.long 0\n"  // lss takes the offset ...
    "dos_isr_old_ss:\t.word 0\n"   // ... and the segment after it
    "dos_isr_flags:\t.word 0\n"
    "dos_isr_eax:\t.long 0\n"
    "dos_isr_target:\t.long 0\n"
    "dos_isr_tail:\t.word 0\n"
    "dos_isr_slot:\t.byte 0\n\t"

    ".section .text.dos_isr,\"ax\",@progbits\n\t"
    ".code16\n\t"
    ".balign 16\n\t"
    ".globl dos_isr_entries\n"
    "dos_isr_entries:\n\t"
    ".irp slot,0,1,2,3,4,5,6,7\n\t"
    ".balign 16\n\t"
    "pushfw\n\t"  // the flags as the caller had them
    "cli\n\t"
    "movb $\\slot, %cs:dos_isr_slot\n\t"
    "jmp dos_isr_common\n\t"
    ".endr\n"

    "dos_isr_common:\n\t"
    "popw %cs:dos_isr_flags\n\t"
    "movl %esp, %cs:dos_isr_old_esp\n\t"
    "movw %ss, %cs:dos_isr_old_ss\n\t"
    "movl %eax, %cs:dos_isr_eax\n\t"
    "movw %cs, %ax\n\t"
    "cmpw %ax, %cs:dos_isr_old_ss\n\t"
    "je 1f\n\t"
    "movw %ax, %ss\n\t"  // no interrupt until ESP is loaded too
    "movl %cs:dos_isr_sp, %esp\n\t"
    "subw $" DOS_ISR_SLICE ", %cs:dos_isr_sp\n\t"
    "jmp 2f\n"
    "1:\tmovzwl %sp, %esp\n"  // already on a stack of the program's own
    "2:\tpushw %cs:dos_isr_old_ss\n\t"
    "pushl %cs:dos_isr_old_esp\n\t"
    "pushw %cs:dos_isr_flags\n\t"
    "movl %cs:dos_isr_eax, %eax\n\t"
    "pushal\n\t"
    "pushw %ds\n\t"
    "pushw %es\n\t"
    "pushw %fs\n\t"
    "pushw %gs\n\t"
    "movzbl %cs:dos_isr_slot, %ebx\n\t"
    // The frame from BP: gs 0, fs 2, es 4, ds 6, edi 8, esi 12, ebp 16,
    // esp 20, ebx 24, edx 28, ecx 32, eax 36, flags 40, old esp 42,
    // old ss 46. The pc::Regs lies below it at -20.
    "movw %sp, %bp\n\t"
    "subl $20, %esp\n\t"
    "movw 36(%bp), %ax\n\t"
    "movw %ax, -20(%bp)\n\t"
    "movw 24(%bp), %ax\n\t"
    "movw %ax, -18(%bp)\n\t"
    "movw 32(%bp), %ax\n\t"
    "movw %ax, -16(%bp)\n\t"
    "movw 28(%bp), %ax\n\t"
    "movw %ax, -14(%bp)\n\t"
    "movw 12(%bp), %ax\n\t"
    "movw %ax, -12(%bp)\n\t"
    "movw 8(%bp), %ax\n\t"
    "movw %ax, -10(%bp)\n\t"
    "movw 6(%bp), %ax\n\t"
    "movw %ax, -8(%bp)\n\t"
    "movw 4(%bp), %ax\n\t"
    "movw %ax, -6(%bp)\n\t"
    "movw 40(%bp), %ax\n\t"  // carry (bit 0) and zero (bit 6)
    "movb %al, %ah\n\t"
    "andb $0x01, %al\n\t"
    "shrb $6, %ah\n\t"
    "andb $0x01, %ah\n\t"
    "movw %ax, -4(%bp)\n\t"
    "movw %cs, %ax\n\t"
    "movw %ax, %ds\n\t"
    "movw %ax, %es\n\t"
    "cld\n\t"
    "movl %esp, %eax\n\t"
    "pushl %eax\n\t"
    "calll *dos_handlers(,%ebx,4)\n\t"
    "cli\n\t"  // the handler may have enabled interrupts
    "movl %eax, %cs:dos_isr_target\n\t"
    // The registers as the handler left them, upper halves kept.
    "movw -20(%bp), %ax\n\t"
    "movw %ax, 36(%bp)\n\t"
    "movw -18(%bp), %ax\n\t"
    "movw %ax, 24(%bp)\n\t"
    "movw -16(%bp), %ax\n\t"
    "movw %ax, 32(%bp)\n\t"
    "movw -14(%bp), %ax\n\t"
    "movw %ax, 28(%bp)\n\t"
    "movw -12(%bp), %ax\n\t"
    "movw %ax, 12(%bp)\n\t"
    "movw -10(%bp), %ax\n\t"
    "movw %ax, 8(%bp)\n\t"
    "movw -8(%bp), %ax\n\t"
    "movw %ax, 6(%bp)\n\t"
    "movw -6(%bp), %ax\n\t"
    "movw %ax, 4(%bp)\n\t"
    "movw $dos_isr_jump, %cs:dos_isr_tail\n\t"
    "cmpl $0, %cs:dos_isr_target\n\t"
    "jne 3f\n\t"
    // Returning: carry and zero go out in the flags that IRET restores.
    "movw $dos_isr_iret, %cs:dos_isr_tail\n\t"
    "lfsl 42(%bp), %esi\n\t"
    "movw %fs:4(%si), %ax\n\t"
    "andw $0xffbe, %ax\n\t"
    "orb -4(%bp), %al\n\t"
    "movb -3(%bp), %cl\n\t"
    "shlb $6, %cl\n\t"
    "orb %cl, %al\n\t"
    "movw %ax, %fs:4(%si)\n"
    "3:\tmovw 46(%bp), %ax\n\t"
    "movw %cs, %dx\n\t"
    "cmpw %ax, %dx\n\t"
    "je 4f\n\t"
    "addw $" DOS_ISR_SLICE ", %cs:dos_isr_sp\n"  // the slice is free again
    "4:\tmovw %ax, %cs:dos_isr_old_ss\n\t"
    "movl 42(%bp), %eax\n\t"
    "movl %eax, %cs:dos_isr_old_esp\n\t"
    // Passing on: the next handler starts with the flags of this entry,
    // the interrupt flag clear.
    "movw 40(%bp), %ax\n\t"
    "andw $0xfdff, %ax\n\t"
    "movw %ax, %cs:dos_isr_flags\n\t"
    "movw %bp, %sp\n\t"
    "popw %gs\n\t"
    "popw %fs\n\t"
    "popw %es\n\t"
    "popw %ds\n\t"
    "popal\n\t"
    "pushw %cs:dos_isr_flags\n\t"
    "popfw\n\t"
    "lssl %cs:dos_isr_old_esp, %esp\n\t"
    "jmpw *%cs:dos_isr_tail\n"
    "dos_isr_iret:\n\t"
    "iret\n"
    "dos_isr_jump:\n\t"
    "ljmpw *%cs:dos_isr_target\n\t"
    ".code16gcc\n\t"
    ".text");

namespace pc {

FarAddr handler_address(Handler h) {
  int slot = -1;
  for (int i = kSlots - 1; i >= 0; i--)
    if (!dos_handlers[i]) slot = i;
  for (int i = 0; i < kSlots; i++)
    if (dos_handlers[i] == h) slot = i;  // one entry per handler
  if (slot < 0) return 0;  // no entry left: a null vector
  dos_handlers[slot] = h;
  uint16_t cs;
  asm("movw %%cs, %0" : "=r"(cs));
  return make_far(cs, (uint16_t)(uintptr_t)(dos_isr_entries +
                                            kEntryStride * slot));
}

}  // namespace pc
