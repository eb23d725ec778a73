// The BIOS's own view of its data area, its ports and the modes it knows,
// shared by the BIOS files (not part of the machine's interface).
#ifndef EMU_BIOS_DATA_H
#define EMU_BIOS_DATA_H

#include <stdint.h>

#include "emu/bios.h"
#include "emu/machine.h"

namespace emu {

namespace bda {
inline uint32_t at(uint16_t off) { return Machine::linear(kSeg, off); }
inline uint8_t get8(Machine& m, uint16_t off) { return m.read8(at(off)); }
inline uint16_t get16(Machine& m, uint16_t off) { return m.read16(at(off)); }
inline void put8(Machine& m, uint16_t off, uint8_t v) { m.write8(at(off), v); }
inline void put16(Machine& m, uint16_t off, uint16_t v) {
  m.write16(at(off), v);
}
}  // namespace bda

// Port cycles of one BIOS routine, counted so that the routine can charge
// its bus time in one step when it is done.
struct BiosPorts {
  Machine& m;
  unsigned cycles = 0;

  void out(uint16_t port, uint8_t v) {
    m.io_out(port, v);
    cycles++;
  }
  uint8_t in(uint16_t port) {
    cycles++;
    return m.io_in(port);
  }
  // An indexed register: index to the index port, value to the data port.
  void out_indexed(uint16_t port, uint8_t index, uint8_t v) {
    out(port, index);
    out((uint16_t)(port + 1), v);
  }
};

// What the BIOS keeps about a video mode besides its register tables.
struct ModeInfo {
  uint8_t mode;
  bool text;
  uint8_t columns;
  uint8_t rows;           // text rows (graphics: character rows)
  uint8_t char_height;
  uint16_t page_size;     // regen buffer length in bytes
};

// The modes the BIOS can set; null for any other number.
const ModeInfo* mode_info(uint8_t mode);

// BIOS mode numbers of the text modes (the data area's mode byte).
inline bool is_text_mode(uint8_t mode) { return mode <= 3 || mode == 7; }

// Linear address of the text window of a text mode.
inline uint32_t text_window(uint8_t mode) {
  return mode == 7 ? 0xB0000 : 0xB8000;
}

// The DAC's default colours for `mode`, sent through the DAC ports.
void load_default_palette(BiosPorts& p, uint8_t mode);

}  // namespace emu

#endif
