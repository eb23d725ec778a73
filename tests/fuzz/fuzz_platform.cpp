// The emulated PC against a program that misbehaves: the input is read as a
// stream of platform calls (port cycles with any port and value, 8- and
// 16-bit far reads and writes anywhere, fills, software interrupts with any
// registers, handlers of its own, objects handed to DOS), and whatever it
// asks, host memory must stay safe. Calls that would end the program or wait
// for a key are turned into harmless ones so that a stream runs on; a stop
// that comes anyway (a vector poked to an address without code, the time
// limit) just ends the input.
#include <memory>
#include <vector>

#include "platform/pc.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_run.h"

namespace {

fuzz::Input in;

// Host objects handed to DOS, each allocated at its exact size so that a
// transfer past its end is caught.
std::vector<std::unique_ptr<uint8_t[]>> objects;
std::vector<pc::FarAddr> mapped;

// The ports where something answers, most of the time; any port otherwise.
uint16_t port() {
  uint8_t b = in.u8();
  switch (b & 3) {
    case 0: return (uint16_t)(0x3C0 + (b >> 2 & 0x1F));  // the VGA
    case 1: return (uint16_t)(0x3B0 + (b >> 2 & 0x0F));  // mono CRTC, status
    case 2: return (uint16_t)(b & 4 ? 0x40 + (b >> 3 & 3) : 0x20 + (b >> 3 & 1));
    default: return in.u16();
  }
}

// Segments where memory means something, most of the time.
uint16_t segment() {
  static const uint16_t kSegs[] = {0x0000, 0x0040, 0x0800, 0xA000, 0xB000,
                                   0xB800, 0xC000, 0xF000, 0xFFFF};
  uint8_t b = in.u8();
  return b < 9 * 16 ? kSegs[b % 9] : in.u16();
}

// A far address for DS:DX or ES:DI: near an object handed to DOS, or any.
void far_pair(uint16_t& seg, uint16_t& off) {
  uint8_t b = in.u8();
  if (b < 0x80 && !mapped.empty()) {
    pc::FarAddr a = mapped[b % mapped.size()];
    seg = pc::far_seg(a);
    off = (uint16_t)(pc::far_off(a) + (int8_t)in.u8());
  } else {
    seg = in.u16();
    off = in.u16();
  }
}

// Keeps the stream running: no program end, no wait for a key.
void tame(uint8_t& n, pc::Regs& r) {
  if (n == 0x20 || n == 0x23 || n == 0x27) n = 0x11;
  if (n == 0x21) {
    if (r.ah == 0x4C) r.ah = 0x30;
    if (r.ah == 0x07 || r.ah == 0x08) r.ah = 0x0B;
    if (r.ah == 0x06 && r.dl == 0xFF) r.dl = 'x';
    if (r.ah == 0x3F && r.bx == 0) r.bx = 1;
    // Console output is slow to emulate (every line scrolls the screen);
    // still far more than any object handed to DOS holds.
    if (r.ah == 0x40) r.cx &= 0x1FF;
  }
  if (n == 0x16 && (r.ah & 0xEF) == 0) r.ah |= 0x01;
}

pc::FarAddr handler_next = 0;

// A handler of the program's own that the stream installs: it changes the
// registers and returns or passes control to an address from the stream.
pc::FarAddr handler(pc::Regs& r) {
  r.ax ^= 0x5A5A;
  return handler_next;
}

void program() {
  while (in.left) {
    uint8_t op = in.u8();
    switch (op % 14) {
      case 0: pc::inb(port()); break;
      case 1: { uint16_t p = port(); pc::outb(p, in.u8()); break; }
      case 2: { uint16_t p = port(); pc::outw(p, in.u16()); break; }
      case 3: pc::cli(); break;
      case 4: pc::sti(); break;
      case 5: { uint16_t s = segment(); pc::peekb(s, in.u16()); break; }
      case 6: { uint16_t s = segment(); pc::peekw(s, in.u16()); break; }
      case 7: {
        uint16_t s = segment(), o = in.u16();
        pc::pokeb(s, o, in.u8());
        break;
      }
      case 8: {
        uint16_t s = segment(), o = in.u16();
        pc::pokew(s, o, in.u16());
        break;
      }
      case 9: {
        uint16_t s = segment(), o = in.u16(), v = in.u16();
        pc::fillw(s, o, v, in.u16());
        break;
      }
      case 10:
      case 11: {
        uint8_t n = op & 0x80 ? 0x21 : op & 0x40 ? 0x10 : in.u8();
        pc::Regs r;
        r.ax = in.u16();
        r.bx = in.u16();
        r.cx = in.u16();
        r.dx = in.u16();
        r.si = in.u16();
        r.di = in.u16();
        r.ds = in.u16();
        r.es = in.u16();
        r.carry = in.u8() & 1;
        r.zero = in.u8() & 1;
        if (op % 14 == 11) {
          far_pair(r.ds, r.dx);
          far_pair(r.es, r.di);
        }
        tame(n, r);
        pc::intcall(n, r);
        break;
      }
      case 12: {
        uint8_t size = in.u8();
        if (objects.size() < 16) {
          objects.emplace_back(new uint8_t[size ? size : 1]());
          mapped.push_back(pc::far_data(objects.back().get(), size));
        } else {
          mapped.push_back(pc::far_data(objects[size % 16].get(), 1));
        }
        break;
      }
      case 13: {
        uint8_t n = in.u8();
        handler_next = in.u8() & 1 ? pc::make_far(in.u16(), in.u16()) : 0;
        pc::FarAddr a = pc::handler_address(handler);
        pc::pokew(0, (uint16_t)(n * 4), pc::far_off(a));
        pc::pokew(0, (uint16_t)(n * 4 + 2), pc::far_seg(a));
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file for DOS to open (as "D") and read into objects of any size.
  static const bool file_made = [] {
    uint8_t bytes[300];
    for (int i = 0; i < 300; i++) bytes[i] = (uint8_t)i;
    fuzz::write_file(fuzz::scratch_dir() + "/D", bytes, sizeof bytes);
    return true;
  }();
  (void)file_made;
  in = fuzz::Input{data, size};
  handler_next = 0;
  emu::Machine* m = &fuzz::machine();
  fuzz::power_on(*m);
  m->set_time_limit(200 * emu::kMillisecond);
  // The scan-out reads display memory wherever the registers point it.
  m->vga.set_pixels(emu::Pixels::kAsScanned);
  emu::RunResult r = emu::run_program(*m, program, "");
  if (fuzz::verbose()) fuzz::report(*m, r);
  mapped.clear();
  objects.clear();
  return 0;
}
