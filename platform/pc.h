// The machine interface: the least that the programs ask of a PC.
//
// Program code and the run time reach the hardware only through these calls.
// Two implementations exist: platform/dos (a real PC in real mode) and the
// emulated PC in emu/ (host build). Nothing here names a program.
#ifndef PLATFORM_PC_H
#define PLATFORM_PC_H

#include <stdint.h>

namespace pc {

// Port I/O. outw sends the low byte to `port` and the high byte to port + 1,
// which is how an indexed VGA register is written in one access.
uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
void outw(uint16_t port, uint16_t value);

// The interrupt flag.
void cli();
void sti();

// Far memory by segment and offset (display memory at A000h, the vector
// table at 0000h, the BIOS data area at 0040h, the text screen at B800h).
uint8_t peekb(uint16_t seg, uint16_t off);
uint16_t peekw(uint16_t seg, uint16_t off);
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
void pokew(uint16_t seg, uint16_t off, uint16_t value);
// Stores `count` copies of `value` as words from seg:off upwards (rep stosw).
void fillw(uint16_t seg, uint16_t off, uint16_t value, uint16_t count);

// Register set of a software interrupt, in and out.
struct Regs {
  union { uint16_t ax; struct { uint8_t al, ah; }; };
  union { uint16_t bx; struct { uint8_t bl, bh; }; };
  union { uint16_t cx; struct { uint8_t cl, ch; }; };
  union { uint16_t dx; struct { uint8_t dl, dh; }; };
  uint16_t si, di, ds, es;
  uint8_t carry;  // CF: set by DOS on failure
  uint8_t zero;   // ZF: set by int 16h function 01h when no key waits
};

// INT n with `r` as the register set; the results come back in `r`.
// INT 21h function 4Ch does not return.
void intcall(uint8_t n, Regs& r);

// A far address: segment in the high word, offset in the low word, which is
// also how it lies in the vector table (offset word, then segment word).
typedef uint32_t FarAddr;
inline uint16_t far_seg(FarAddr a) { return (uint16_t)(a >> 16); }
inline uint16_t far_off(FarAddr a) { return (uint16_t)a; }
inline FarAddr make_far(uint16_t seg, uint16_t off) {
  return ((uint32_t)seg << 16) | off;
}

// The far address of `size` bytes of the program's own data at `p`, to hand
// to DOS (DS:DX of a read or an open). On a real PC it is DS and the near
// offset; the emulated PC checks every transfer against `size`.
FarAddr far_data(const void* p, uint16_t size);

// An interrupt handler of the program's own. It runs with interrupts
// disabled and `r` holding the interrupted registers (a software interrupt's
// arguments), which it may change. It returns 0 to return from the interrupt
// (sending any end of interrupt itself), or a far address to pass control to,
// with the interrupted frame untouched: that handler then ends the interrupt.
typedef FarAddr (*Handler)(Regs& r);

// The far address through which the vector table reaches `h`.
FarAddr handler_address(Handler h);

// Segment of the program prefix (command tail at offset 80h).
uint16_t psp();

// Distance of a code address (a return address) from the start of the
// program image, for the run time's error report.
uint32_t code_offset(const void* code);

}  // namespace pc

#endif
