// HUEBLEND: shows an uncompressed 24-bit TGA on the two-field screen, fades
// it in and out around a key press and reports how many distinct colours of
// 4 bits per channel it held.
#ifndef HUEBLEND_HUEBLEND_H
#define HUEBLEND_HUEBLEND_H

#include <stdint.h>

namespace hueblend {

constexpr uint16_t kCensusSize = 4096;  // 16 x 16 x 16 levels
constexpr uint16_t kChunkSize = 48;     // 16 source pixels

struct State {
  // One flag per colour of 4-bit levels: red * 256 + green * 16 + blue.
  uint8_t census[kCensusSize] = {};
  // The header and then every read of pixel data land here; a short read
  // leaves the rest as it was.
  uint8_t chunk[kChunkSize] = {};
};

extern State state;

// The program's entry from the start-up code: the argument count and vector.
int16_t main(int16_t argc, char** argv);

// The program as the start-up code runs it: command line, main, exit.
void start();

// 0 when the file was read (however far it went), 1 when it did not open.
uint16_t load_image(const char* name);

// Rounds each channel to a 4-bit level by the ordered dither and plots the
// pixel's colour pair.
void plot_dithered(uint16_t x, uint16_t y, uint8_t red, uint8_t green,
                   uint8_t blue);

}  // namespace hueblend

#endif
