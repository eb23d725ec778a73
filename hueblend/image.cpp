// The TGA reader: 24-bit pixels from byte 18, rows from the top of the
// screen down, pictures wider than 320 halved by averaging pixel pairs and
// pictures of 200 rows or fewer doubled. Every colour read is marked in the
// census before dithering.
//
// Nothing in the file is validated and read counts are not looked at: a file
// that ends early draws what the chunk buffer last held.
#include "hueblend/dos_file.h"
#include "hueblend/hueblend.h"

namespace hueblend {

namespace {

constexpr uint16_t kHeaderSize = 18;
constexpr uint16_t kScreenWidth = 320;
constexpr uint16_t kScreenRows = 400;
constexpr uint16_t kDoubledRows = 200;
constexpr uint16_t kHalvingRowBytes = 1920;  // 640 source pixels
constexpr uint16_t kDirectRowBytes = 960;    // 320 source pixels

void draw(uint16_t x, uint16_t row, bool doubled, uint8_t red, uint8_t green,
          uint8_t blue) {
  if (doubled) {
    plot_dithered(x, (uint16_t)(2 * row), red, green, blue);
    plot_dithered(x, (uint16_t)(2 * row + 1), red, green, blue);
  } else {
    plot_dithered(x, row, red, green, blue);
  }
  state.census[(red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4)] = 1;
}

inline uint8_t mean(uint8_t a, uint8_t b) {
  return (uint8_t)(((uint16_t)a + b) >> 1);
}

void read_halved_row(uint16_t handle, uint16_t row, bool doubled) {
  const uint8_t* c = state.chunk;
  for (uint16_t k = 0; k < kHalvingRowBytes / kChunkSize; k++) {
    file_read(handle, state.chunk, kChunkSize);
    for (uint16_t j = 0; j < 8; j++) {
      const uint8_t* p = c + 6 * j;  // blue, green, red of two pixels
      draw((uint16_t)(8 * k + j), row, doubled, mean(p[2], p[5]),
           mean(p[1], p[4]), mean(p[0], p[3]));
    }
  }
}

void read_direct_row(uint16_t handle, uint16_t row, bool doubled) {
  const uint8_t* c = state.chunk;
  for (uint16_t k = 0; k < kDirectRowBytes / kChunkSize; k++) {
    file_read(handle, state.chunk, kChunkSize);
    for (uint16_t j = 0; j < 16; j++) {
      const uint8_t* p = c + 3 * j;
      draw((uint16_t)(16 * k + j), row, doubled, p[2], p[1], p[0]);
    }
  }
}

}  // namespace

uint16_t load_image(const char* name) {
  for (uint16_t i = 0; i < kCensusSize; i++) state.census[i] = 0;

  int32_t opened = file_open(name);
  if (opened < 0) return 1;
  uint16_t handle = (uint16_t)opened;

  file_read(handle, state.chunk, kHeaderSize);
  uint16_t width = (uint16_t)(state.chunk[12] | state.chunk[13] << 8);
  uint16_t height = (uint16_t)(state.chunk[14] | state.chunk[15] << 8);

  bool halving = width > kScreenWidth;
  uint16_t rows = height < kScreenRows ? height : kScreenRows;
  bool doubled = height <= kDoubledRows;
  // The rest of each row, or the part of it read twice (negative): exact
  // for every width, from -960 up.
  int32_t skip = (int32_t)width * 3 -
                 (int32_t)(halving ? kHalvingRowBytes : kDirectRowBytes);

  for (uint16_t row = 0; row < rows; row++) {
    if (halving) {
      read_halved_row(handle, row, doubled);
    } else {
      read_direct_row(handle, row, doubled);
    }
    if (skip != 0) file_skip(handle, skip);
  }

  file_close(handle);
  return 0;
}

}  // namespace hueblend
