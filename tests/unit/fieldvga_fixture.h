// A whole emulated PC for the tests of HUEBLEND and its display module, with
// what a test program needs to watch it: the program's port cycles with
// their times, the frames the display shows, the text screen as mirrored.
//
// Program bodies are plain functions run by emu::run_program; they reach the
// running test through `fixture`.
#ifndef TESTS_UNIT_FIELDVGA_FIXTURE_H
#define TESTS_UNIT_FIELDVGA_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <array>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"
#include "platform/pc.h"
#include "runtime/conio.h"
#include "runtime/cstart.h"

namespace hbtest {

struct Cycle {
  uint16_t port;
  uint8_t value;
  bool out;
  emu::Time at;
};

struct Shown {
  uint64_t number;
  emu::Time start;
  uint16_t start_address;
  bool graphics;
  std::vector<uint8_t> rgb;  // only while keep_rgb is set
};

// The palette of the two-field mode, entry by entry: 16 reds in each of 15
// blue groups (blue 0, 8, 12, ..., 60), then 16 greens.
inline std::array<uint8_t, 768> reference_palette() {
  std::array<uint8_t, 768> p{};
  for (int i = 0; i < 256; i++) {
    uint8_t r = 0, g = 0, b = 0;
    if (i < 240) {
      int group = i / 16;
      r = (uint8_t)(4 * (i % 16));
      b = (uint8_t)(group == 0 ? 0 : 4 * (group + 1));
    } else {
      g = (uint8_t)(4 * (i - 240));
    }
    p[3 * i] = r;
    p[3 * i + 1] = g;
    p[3 * i + 2] = b;
  }
  return p;
}

class HueTest;
inline HueTest* fixture = nullptr;

constexpr emu::Time kFrame = 14268 * emu::kMicrosecond;  // about 1 / 70.09 s

class HueTest : public ::testing::Test {
 public:
  void SetUp() override {
    fixture = this;
    m.power_on();
    m.set_time_limit(120 * emu::kSecond);
    m.port_trace = [this](uint16_t port, uint8_t value, bool out,
                          emu::Time at) {
      if (tracing) trace.push_back(Cycle{port, value, out, at});
    };
    m.vga.set_frame_sink([this](const emu::Frame& f) {
      Shown s{f.number, f.start, f.start_address, f.graphics, {}};
      if (keep_rgb) s.rgb.assign(f.rgb.begin(), f.rgb.end());
      frames.push_back(std::move(s));
    });
    m.mirror.set_sink([this](const std::string& row) { screen += row; });
  }
  void TearDown() override { fixture = nullptr; }

  // Runs `entry` as a freshly loaded program.
  emu::RunResult Run(void (*entry)(), const char* tail = "") {
    fieldvga::state = fieldvga::State();
    hueblend::state = hueblend::State();
    conio::state = conio::State();
    cstart::state = cstart::State();
    return emu::run_program(m, entry, tail);
  }

  // --- For program bodies ---

  static emu::Machine& machine() { return fixture->m; }
  static emu::Time now() { return fixture->m.now(); }

  // Waits in the BIOS key read (interrupts enabled, the clock idling from
  // event to event) until virtual time t.
  static void IdleUntil(emu::Time t) {
    emu::Key k;
    k.code = 0x011B;
    k.timed = true;
    k.at = t;
    machine().keys.push(k);
    pc::Regs r = {};
    r.ah = 0x00;
    pc::intcall(0x16, r);
  }

  // Keeps the processor busy (memory reads, no port cycles) until time t.
  static void SpinUntil(emu::Time t) {
    while (now() < t) pc::peekb(0x0040, 0x006C);
  }

  // Mode 13h with chain 4 off: every plane at its own offsets, the Map Mask
  // choosing the planes; all four planes filled with `fill`.
  static void UnchainedMode(uint16_t fill) {
    pc::Regs r = {};
    r.ax = 0x0013;
    pc::intcall(0x10, r);
    pc::outw(0x3C4, 0x0604);  // Memory Mode: Chain 4 off, odd/even off
    pc::outw(0x3C4, 0x0F02);  // Map Mask: all planes
    pc::fillw(0xA000, 0, fill, 32768);
  }

  uint32_t bios_ticks() {
    return m.read16(0x46C) | (uint32_t)m.read16(0x46E) << 16;
  }
  uint8_t plane_byte(int plane, uint16_t offset) {
    return m.vga.plane(plane)[offset];
  }
  std::array<uint8_t, 768> dac() {
    std::array<uint8_t, 768> d{};
    for (int i = 0; i < 256; i++) m.vga.dac_entry((uint8_t)i, &d[3 * i]);
    return d;
  }
  std::vector<uint8_t> planes() {
    std::vector<uint8_t> all;
    for (int p = 0; p < 4; p++)
      all.insert(all.end(), m.vga.plane(p), m.vga.plane(p) + 65536);
    return all;
  }

  emu::Machine m;
  bool tracing = false;
  std::vector<Cycle> trace;
  bool keep_rgb = false;
  std::vector<Shown> frames;
  std::string screen;
};

}  // namespace hbtest

#endif
