// The CRT controller: beam timing, the display address counter and the
// start address.
#ifndef EMU_VGA_CRTC_H
#define EMU_VGA_CRTC_H

#include <stdint.h>

namespace emu {
namespace vga {

// Holds the CRT controller's registers behind an index and data pair and decodes them into the
// counts that beam timing uses. A write goes through write_index and then write_data, which
// applies the write protection before it stores the byte. The accessors compute from reg at every
// call, so a register change shows at once and no derived value can go stale. Vertical total,
// display end, retrace start and line compare are ten bits wide, with their high bits spread over
// other registers.
struct CrtController {
  enum Index : uint8_t {
    kHorizontalTotal = 0x00,
    kHorizontalDisplayEnd = 0x01,
    kStartHorizontalBlanking = 0x02,
    kEndHorizontalBlanking = 0x03,
    kStartHorizontalRetrace = 0x04,
    kEndHorizontalRetrace = 0x05,
    kVerticalTotal = 0x06,
    kOverflow = 0x07,
    kPresetRowScan = 0x08,
    kMaximumScanLine = 0x09,
    kCursorStart = 0x0A,
    kCursorEnd = 0x0B,
    kStartAddressHigh = 0x0C,
    kStartAddressLow = 0x0D,
    kCursorLocationHigh = 0x0E,
    kCursorLocationLow = 0x0F,
    kVerticalRetraceStart = 0x10,
    kVerticalRetraceEnd = 0x11,
    kVerticalDisplayEnd = 0x12,
    kOffset = 0x13,
    kUnderlineLocation = 0x14,
    kStartVerticalBlanking = 0x15,
    kEndVerticalBlanking = 0x16,
    kModeControl = 0x17,
    kLineCompare = 0x18,
    kCount
  };
  // Overflow: the high bits of the vertical counts
  static constexpr uint8_t kVerticalTotal8 = 0x01;
  static constexpr uint8_t kVerticalDisplayEnd8 = 0x02;
  static constexpr uint8_t kVerticalRetraceStart8 = 0x04;
  static constexpr uint8_t kLineCompare8 = 0x10;
  static constexpr uint8_t kVerticalTotal9 = 0x20;
  static constexpr uint8_t kVerticalDisplayEnd9 = 0x40;
  static constexpr uint8_t kVerticalRetraceStart9 = 0x80;
  // Maximum Scan Line
  static constexpr uint8_t kScanDoubling = 0x80;
  static constexpr uint8_t kLineCompare9 = 0x40;
  static constexpr uint8_t kMaximumScanLineMask = 0x1F;
  // Preset Row Scan
  static constexpr uint8_t kPresetRowScanMask = 0x1F;
  // Vertical Retrace End
  static constexpr uint8_t kProtect = 0x80;  // CR00-CR07 read-only
  static constexpr uint8_t kVerticalRetraceEndMask = 0x0F;
  // Underline Location
  static constexpr uint8_t kDoubleWord = 0x40;
  static constexpr uint8_t kCountBy4 = 0x20;
  // Mode Control
  static constexpr uint8_t kByteMode = 0x40;
  static constexpr uint8_t kAddressWrap = 0x20;
  static constexpr uint8_t kCountBy2 = 0x08;
  static constexpr uint8_t kSelectRowScanCounter = 0x02;  // 0: MA14 = row bit 1
  static constexpr uint8_t kCompatibilityMode = 0x01;     // 0: MA13 = row bit 0

  uint8_t index = 0;
  uint8_t reg[kCount] = {};

  uint8_t read_index() const { return index; }
  // Five bits still let 19h-1Fh through, past the last register, hence the checks against kCount
  // in read_data and write_data.
  void write_index(uint8_t v) { index = v & 0x1F; }
  uint8_t read_data() const { return index < kCount ? reg[index] : 0xFF; }
  uint8_t write_data(uint8_t v);  // an Effect

  // Character clocks and scan lines, as the counters compare them.
  uint32_t horizontal_total() const { return reg[kHorizontalTotal] + 5u; }
  uint32_t horizontal_display_end() const {
    return reg[kHorizontalDisplayEnd] + 1u;
  }
  // With BFh in the register and 1Fh in Overflow, bit 0 adds 100h and bit 5 adds nothing: 1BFh + 2
  // = 449 lines.
  uint32_t vertical_total() const {
    return (reg[kVerticalTotal] | overflow_bits(kVerticalTotal8, 8) |
            overflow_bits(kVerticalTotal9, 9)) + 2u;
  }
  uint32_t vertical_display_end() const {
    return (reg[kVerticalDisplayEnd] | overflow_bits(kVerticalDisplayEnd8, 8) |
            overflow_bits(kVerticalDisplayEnd9, 9)) + 1u;
  }
  uint32_t vertical_retrace_start() const {
    return reg[kVerticalRetraceStart] |
           overflow_bits(kVerticalRetraceStart8, 8) |
           overflow_bits(kVerticalRetraceStart9, 9);
  }
  uint8_t vertical_retrace_end() const {
    return reg[kVerticalRetraceEnd] & kVerticalRetraceEndMask;
  }
  uint32_t line_compare() const {
    return reg[kLineCompare] | overflow_bits(kLineCompare8, 8) |
           ((reg[kMaximumScanLine] & kLineCompare9) ? 0x200u : 0u);
  }
  // Two separate byte writes set this, so between them it mixes a new half with an old one.
  uint16_t start_address() const {
    return (uint16_t)(reg[kStartAddressHigh] << 8 | reg[kStartAddressLow]);
  }
  // One less than the scan lines of a row; scan doubling then doubles that count, so 0 with
  // doubling gives two lines.
  uint32_t maximum_scan_line() const {
    return reg[kMaximumScanLine] & kMaximumScanLineMask;
  }
  bool scan_doubling() const { return reg[kMaximumScanLine] & kScanDoubling; }
  uint32_t preset_row_scan() const {
    return reg[kPresetRowScan] & kPresetRowScanMask;
  }
  // The bit sits in register 11h, outside the range it locks, so a program can clear it again.
  bool protect() const { return reg[kVerticalRetraceEnd] & kProtect; }

 private:
  uint32_t overflow_bits(uint8_t bit, int to) const {
    return (reg[kOverflow] & bit) ? 1u << to : 0u;
  }
};

}  // namespace vga
}  // namespace emu

#endif
