// The VGA, timer and interrupt controller ports that fieldvga programs.
#ifndef HUEBLEND_FIELDVGA_VGA_PORTS_H
#define HUEBLEND_FIELDVGA_VGA_PORTS_H

#include <stdint.h>

#include "platform/pc.h"

namespace fieldvga {

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kInputStatus1 = 0x3DA;

// Sequencer registers.
constexpr uint8_t kClockingMode = 0x01;
constexpr uint8_t kMapMask = 0x02;
constexpr uint8_t kMemoryMode = 0x04;
// Graphics Controller registers.
constexpr uint8_t kGraphicsMode = 0x05;
constexpr uint8_t kMiscellaneous = 0x06;
// CRT controller registers.
constexpr uint8_t kMaximumScanLine = 0x09;
constexpr uint8_t kStartAddressHigh = 0x0C;
constexpr uint8_t kUnderlineLocation = 0x14;
constexpr uint8_t kModeControl = 0x17;

// Input Status 1 bits.
constexpr uint8_t kDisplayEnableOff = 0x01;  // any blanking interval
constexpr uint8_t kVerticalRetrace = 0x08;

constexpr uint16_t kDisplaySegment = 0xA000;

// Interval timer and interrupt controller.
constexpr uint16_t kTimerCount0 = 0x40;
constexpr uint16_t kTimerCommand = 0x43;
constexpr uint8_t kTimer0SquareWave = 0x36;      // channel 0, lo/hi, mode 3
constexpr uint8_t kTimer0RateGenerator = 0x34;   // channel 0, lo/hi, mode 2
constexpr uint16_t kPicCommand = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;        // non-specific EOI

// Read-modify-write of an indexed register: index out, data in, changed
// bits out again.
inline void modify_register(uint16_t index_port, uint8_t index, uint8_t keep,
                            uint8_t set) {
  pc::outb(index_port, index);
  uint8_t v = pc::inb(index_port + 1);
  pc::outb(index_port + 1, (uint8_t)((v & keep) | set));
}

}  // namespace fieldvga

#endif
