// The VGA ports and register indexes the unit programs.
#ifndef DUALPAGE_VGA_REGS_H
#define DUALPAGE_VGA_REGS_H

#include <stdint.h>

namespace dualpage {
namespace vga {

constexpr uint16_t kAttrAddressData = 0x3C0;
constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGcIndex = 0x3CE;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kInputStatus1 = 0x3DA;

// Sequencer
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kMemoryMode = 0x04;
constexpr uint8_t kChain4 = 0x08;
constexpr uint8_t kOddEvenOff = 0x04;

// Graphics Controller
constexpr uint8_t kGraphicsMode = 0x05;
constexpr uint8_t kHostOddEven = 0x10;
constexpr uint8_t kMiscellaneous = 0x06;
constexpr uint8_t kChainOddEven = 0x02;

// CRT controller
constexpr uint8_t kOverflow = 0x07;
constexpr uint8_t kLineCompare8 = 0x10;
constexpr uint8_t kMaxScanLine = 0x09;
constexpr uint8_t kStartVBlank9 = 0x20;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kStartAddressLow = 0x0D;
constexpr uint8_t kUnderlineLocation = 0x14;
constexpr uint8_t kDoubleWord = 0x40;
constexpr uint8_t kUnderlineBit2 = 0x04;
constexpr uint8_t kModeControl = 0x17;
constexpr uint8_t kByteMode = 0x40;
constexpr uint8_t kLineCompare = 0x18;

// Attribute Controller: index 10h with the palette address source bit set,
// so the display stays on, and Attribute Mode Control for 256 colours.
constexpr uint8_t kAttrModeControlIndex = 0x30;
constexpr uint8_t kAttrModeControl = 0x61;  // graphics, pixel panning, 8 bit

// Input Status 1
constexpr uint8_t kVerticalRetrace = 0x08;

}  // namespace vga
}  // namespace dualpage

#endif
