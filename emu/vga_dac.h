// The DAC: 256 colours of three 6-bit values, loaded and read back three
// bytes at a time, and the pixel mask in front of it.
#ifndef EMU_VGA_DAC_H
#define EMU_VGA_DAC_H

#include <stdint.h>

namespace emu {
namespace vga {

struct Dac {
  uint8_t color[256][3] = {};
  // The same colours as red | green << 8 | blue << 16, for scan-out's
  // four-byte stores.
  uint32_t packed[256] = {};
  uint8_t pixel_mask = 0xFF;
  uint8_t write_index = 0;
  uint8_t read_index = 0;
  uint8_t cycle = 0;         // byte of the entry next: 0 red, 1 green, 2 blue
  bool reading = false;      // the last index set was the read index
  uint8_t pending[3] = {};   // red and green wait here for blue

  void set_write_index(uint8_t v) {
    write_index = v;
    cycle = 0;
    reading = false;
  }
  void set_read_index(uint8_t v) {
    read_index = v;
    cycle = 0;
    reading = true;
  }
  // DAC State: 3 after a read index, 0 after a write index.
  uint8_t state() const { return reading ? 0x03 : 0x00; }
  // Port 3C9h. A write returns true when it changed an entry: the entry
  // changes only when its third byte arrives.
  bool write_data(uint8_t v);
  uint8_t read_data();
  bool set_pixel_mask(uint8_t v) {
    bool changed = v != pixel_mask;
    pixel_mask = v;
    return changed;
  }
};

}  // namespace vga
}  // namespace emu

#endif
