/* A .COM program: one segment, the prefix at 0, the image from 100h, then
   the BSS and the stack; all of it must lie below 64 KB. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The main line's stack; the interrupt entries keep their own in the BSS. */
STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 0x2000;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.dos_start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  .stack (NOLOAD) : {
    . = ALIGN(16);
    . += STACK_SIZE;
    __stack_top = .;
  }
  /* ESP must stay a 16-bit offset: compiled code addresses through it. */
  ASSERT(__stack_top <= 0xfff0,
         "program does not fit in a .COM: image, BSS and stack exceed 64 KB")

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    *(.fini_array .fini_array.* .dtors)
  }
}
