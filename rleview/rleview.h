// RLEVIEW: a run-length-encoded TGA of 16, 24 or 32 bits a pixel, reported,
// scaled to the 320 x 200 two-page screen and shown until a key is pressed.
#ifndef RLEVIEW_RLEVIEW_H
#define RLEVIEW_RLEVIEW_H

#include <stdint.h>

#include "runtime/files.h"
#include "runtime/strings.h"

namespace rleview {

constexpr uint16_t kHeaderSize = 18;
constexpr uint16_t kPixelBufSize = 512;  // 128 pixels of 4 bytes

// Offsets of the header fields that the program reads.
constexpr uint16_t kImageType = 2;
constexpr uint16_t kImageWidth = 12;
constexpr uint16_t kImageHeight = 14;
constexpr uint16_t kPixelDepth = 16;
constexpr uint16_t kImageDescriptor = 17;

struct State {
  rt::String FileName;
  rt::File TgaFile;
  uint8_t* HeaderBuf = nullptr;  // 18 bytes from the heap
  uint8_t* PixelBuf = nullptr;   // 512 bytes from the heap

  // The decoder, set up by DecodePicture.
  int16_t Width = 0;   // header values from 32768 read as negative
  int16_t Height = 0;
  int32_t X = 0;       // column of the next pixel, 0 at the left
  int32_t Y = 0;       // row of the next pixel, 0 at the top
  uint16_t PixelBytes = 0;
  bool Done = false;
  uint8_t PacketHeader = 0;
  uint8_t Count = 0;   // pixels of the packet still to draw
  uint16_t BufPos = 0; // next pixel value of a raw packet in PixelBuf
};

extern State state;

// The program: start-up, the name, the header report, the picture, the
// show and the end.
void Main();

// Draws the picture from the packets at the file position (byte 18) on:
// returns after the last pixel of the top row or when Esc is read.
void DecodePicture();

// A little-endian 16-bit field of the header.
uint16_t HeaderWord(uint16_t offset);

}  // namespace rleview

#endif
