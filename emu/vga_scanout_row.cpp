// Scan-out of one row: the CRT controller's addresses along it in the
// address mode that it is in, the planes' bytes at them turned into DAC
// entries through the attribute palette, and the entries into colours.
#include <string.h>

#include "emu/vga_scanout.h"

namespace emu {
namespace vga {

namespace {

// Byte b of a plane as eight 4-bit lanes, leftmost pixel (bit 7) in lane 0,
// so that four planes combine into eight pixel values with three shifts.
struct Spread {
  uint32_t lanes[256];
  constexpr Spread() : lanes() {
    for (int b = 0; b < 256; b++) {
      uint32_t v = 0;
      for (int i = 0; i < 8; i++) v |= (uint32_t)((b >> (7 - i)) & 1) << (4 * i);
      lanes[b] = v;
    }
  }
};
constexpr Spread kSpread;

// Four packed colours as the twelve bytes of four pixels.
inline void put_quad(uint8_t* out, uint32_t c0, uint32_t c1, uint32_t c2,
                     uint32_t c3) {
  uint64_t first = c0 | (uint64_t)c1 << 24 | (uint64_t)c2 << 48;
  uint32_t last = c2 >> 16 | c3 << 8;
  memcpy(out, &first, 8);
  memcpy(out + 8, &last, 4);
}

}  // namespace

void Scanout::render_row(int slot, int row, uint16_t row_start,
                         uint32_t line_in_row, const ScanSetup& s,
                         const uint8_t (*plane)[DisplayMemory::kPlaneSize],
                         const uint32_t* color) {
  Frame& f = slot_[slot];
  uint8_t* row_out = row_pixels(slot, row);
  // A row of another width (the layout changed in mid-frame) is made aside.
  bool direct = s.graphics && s.width == f.width;
  uint8_t* out = direct ? row_out : scratch_;
  int made = 0;
  if (s.graphics && s.black) {
    memset(out, 0, (size_t)s.width * 3);
    made = s.width;
  } else if (s.graphics) {
    // The row scan counter takes the place of MA13 and MA14 where the Mode
    // Control says so: the same bits for the whole row.
    uint32_t row_scan = line_in_row >> (s.scan_doubling ? 1 : 0);
    uint32_t keep = 0xFFFF, put = 0;
    if (s.row_scan_ma13) {
      keep &= ~0x2000u;
      put |= (row_scan & 1) << 13;
    }
    if (s.row_scan_ma14) {
      keep &= ~0x4000u;
      put |= (row_scan & 2) << 13;
    }
    uint32_t address[256];
    uint32_t n = s.chars;
    int shift = s.count_shift;
    switch (s.address_mode) {
      case AddressMode::kByte:
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = (c & keep) | put;
        }
        break;
      case AddressMode::kWord: {
        int wrap = s.address_wrap ? 15 : 13;
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = ((c << 1 | ((c >> wrap) & 1)) & keep) | put;
        }
        break;
      }
      default:
        // The two bits shifted out come back at the bottom, so that the
        // counter reads offsets 0, 4, 8, ... where chain 4 stores the bytes.
        for (uint32_t k = 0; k < n; k++) {
          uint32_t c = (uint16_t)(row_start + (k >> shift));
          address[k] = ((c << 2 | c >> 14) & keep) | put;
        }
        break;
    }
    const uint8_t* index = s.dac_index;
    const uint8_t* p0 = plane[0];
    const uint8_t* p1 = plane[1];
    const uint8_t* p2 = plane[2];
    const uint8_t* p3 = plane[3];
    if (s.color8 && s.identity) {
      for (uint32_t k = 0; k < n; k++, out += 12) {
        uint32_t a = address[k];
        put_quad(out, color[p0[a]], color[p1[a]], color[p2[a]], color[p3[a]]);
      }
    } else if (s.color8) {
      // plane 0 leftmost
      for (uint32_t k = 0; k < n; k++, out += 12) {
        uint32_t a = address[k];
        put_quad(out, color[index[p0[a]]], color[index[p1[a]]],
                 color[index[p2[a]]], color[index[p3[a]]]);
      }
    } else {
      for (uint32_t k = 0; k < n; k++, out += 24) {
        uint32_t a = address[k];
        uint32_t v = kSpread.lanes[p0[a]] | kSpread.lanes[p1[a]] << 1 |
                     kSpread.lanes[p2[a]] << 2 | kSpread.lanes[p3[a]] << 3;
        put_quad(out, color[index[v & 0x0F]], color[index[v >> 4 & 0x0F]],
                 color[index[v >> 8 & 0x0F]], color[index[v >> 12 & 0x0F]]);
        put_quad(out + 12, color[index[v >> 16 & 0x0F]],
                 color[index[v >> 20 & 0x0F]], color[index[v >> 24 & 0x0F]],
                 color[index[v >> 28]]);
      }
    }
    made = s.width;
  }
  if (!direct) {
    // Keep the frame's own width.
    int w = made < f.width ? made : f.width;
    memcpy(row_out, scratch_, (size_t)w * 3);
    memset(row_out + w * 3, 0, (size_t)(f.width - w) * 3);
  }
}

}  // namespace vga
}  // namespace emu
