// Run-length packets to colour pairs: every pixel converted to the levels of
// the palette and scaled on its own onto the 320 x 200 screen.
#include "dualpage/dualpage.h"
#include "rleview/rleview.h"
#include "runtime/checks.h"
#include "runtime/crt.h"
#include "runtime/files.h"

namespace rleview {

namespace {

constexpr uint8_t kRunPacket = 0x80;
constexpr uint8_t kCountMask = 0x7F;
constexpr uint8_t kEsc = 27;
constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 200;
// The scale factors stop one short of the screen: the last column and row
// are never reached by a picture of positive size.
constexpr int32_t kScaleX = 319;
constexpr int32_t kScaleY = 199;

// The pixel whose value starts at PixelBuf[p], at the current X and Y.
void DrawPixel(uint16_t p) {
  int32_t screen_x = rt::DivS32(state.X * kScaleX, state.Width);
  int32_t screen_y = rt::DivS32(state.Y * kScaleY, state.Height);
  const uint8_t* v = state.PixelBuf + p;
  uint8_t red, green, blue;
  if (state.PixelBytes <= 2) {
    // 16-bit word: attribute, then 5 bits each of red, green and blue; the
    // top four bits of each channel are its level.
    uint8_t lo = v[0], hi = v[1];
    red = (uint8_t)((hi >> 3) & 0x0F);
    green = (uint8_t)(((hi << 2) | (lo >> 6)) & 0x0F);
    blue = (uint8_t)((lo >> 1) & 0x0F);
    if (blue == 15) blue = 14;  // the palette has 15 blue levels
  } else {
    red = (uint8_t)(v[2] >> 4);
    green = (uint8_t)(v[1] >> 4);
    blue = (uint8_t)((uint16_t)(v[0] * 14u) / 255u);
  }
  // A negative height scales rows to above the screen: such pixels are not
  // drawn, and nothing is written outside it.
  if (screen_x < 0 || screen_x >= kScreenWidth || screen_y < 0 ||
      screen_y >= kScreenHeight)
    return;
  dualpage::PlotPair((uint16_t)screen_x, (uint16_t)screen_y, red, green,
                     blue);
}

void Advance() {
  state.Count--;
  state.X++;
  if (state.X >= state.Width) {
    state.X = 0;
    state.Y--;
    if (state.Y < 0) state.Done = true;
  }
  // Any other key is thrown away; it never undoes the end of the picture.
  if (crt::KeyPressed() && crt::ReadKey() == kEsc) state.Done = true;
}

}  // namespace

void DecodePicture() {
  uint16_t image_height = HeaderWord(kImageHeight);
  state.Width = (int16_t)HeaderWord(kImageWidth);
  state.Height = (int16_t)image_height;
  state.X = 0;
  // In 16 bits, widened without sign: a height of 0 gives 65535.
  state.Y = (int32_t)(uint16_t)(image_height - 1u);
  state.PixelBytes = (uint16_t)(state.HeaderBuf[kPixelDepth] / 8u);
  state.Done = false;

  while (!state.Done) {
    rt::BlockRead(state.TgaFile, &state.PacketHeader, 1);
    state.Count = (uint8_t)((state.PacketHeader & kCountMask) + 1);
    if (!(state.PacketHeader & kRunPacket)) {
      // The whole body in one read: at most 128 pixels of 4 bytes.
      rt::BlockRead(state.TgaFile, state.PixelBuf,
                    (uint16_t)(state.Count * state.PixelBytes));
      state.BufPos = 0;
      while (state.Count > 0 && !state.Done) {
        DrawPixel(state.BufPos);
        state.BufPos = (uint16_t)(state.BufPos + state.PixelBytes);
        Advance();
      }
    } else {
      rt::BlockRead(state.TgaFile, state.PixelBuf, state.PixelBytes);
      while (state.Count > 0 && !state.Done) {
        DrawPixel(0);
        Advance();
      }
    }
  }
}

}  // namespace rleview
