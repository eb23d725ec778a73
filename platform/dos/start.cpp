// Start-up of a .COM program: DOS has loaded the image at 100h of one
// segment (CS = DS = ES = SS = the prefix) and jumps to its first byte.
//
// The stack moves to the program's own area (the link script reserves it
// after the BSS, so a program that does not fit fails to link), with the
// upper half of ESP zero: compiled code addresses the stack through ESP.
// Then the BSS is cleared, the static constructors run, and the program's
// entry is called (dos_program_entry, defined at link time). An entry that
// returns ends the program with exit code 0.
asm(".section .dos_start,\"ax\",@progbits\n\t"
    ".code16\n\t"
    ".globl _start\n"
    "_start:\n\t"
    "cli\n\t"
    "movw %cs, %ax\n\t"
    "movw %ax, %ds\n\t"
    "movw %ax, %es\n\t"
    "movw %ax, %ss\n\t"
    "movl $__stack_top, %esp\n\t"
    "sti\n\t"
    "cld\n\t"
    "movw $__bss_start, %di\n\t"
    "movw $__bss_end, %cx\n\t"
    "subw %di, %cx\n\t"
    "xorb %al, %al\n\t"
    "rep stosb\n\t"
    "movw $__init_array_start, %si\n"  // ESI survives the calls
    "1:\tcmpw $__init_array_end, %si\n\t"
    "jae 2f\n\t"
    "calll *(%si)\n\t"
    "addw $4, %si\n\t"
    "jmp 1b\n"
    "2:\tcalll dos_program_entry\n\t"
    "movw $0x4c00, %ax\n\t"
    "int $0x21\n\t"
    ".code16gcc\n\t"
    ".text");
