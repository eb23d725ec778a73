// A whole emulated PC for the tests of the run time, the console layer, the
// two-page unit and COLCHART, with what a test program needs to watch it:
// the text screen as mirrored, every video mode set, and the program's port
// cycles.
#ifndef TESTS_UNIT_RUNTIME_HARNESS_H
#define TESTS_UNIT_RUNTIME_HARNESS_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "colchart/colchart.h"
#include "dualpage/dualpage.h"
#include "emu/machine.h"
#include "runtime/crt.h"
#include "runtime/system.h"

namespace program_harness {

struct PortCycle {
  uint16_t port;
  uint8_t value;
  bool out;
  emu::Time at;
};

// The fixture of the test that is running: program entries are plain
// functions and reach it through here.
class MachineFixture;
inline MachineFixture* fixture = nullptr;

class MachineFixture : public ::testing::Test {
 public:
  void SetUp() override {
    fixture = this;
    m.power_on();
    m.keys.set_auto_enter(true);
    m.set_time_limit(60 * emu::kSecond);
    m.mirror.set_sink([this](const std::string& row) {
      std::string r = row;
      if (!r.empty() && r.back() == '\n') r.pop_back();
      rows.push_back(r);
    });
    m.port_trace = [this](uint16_t port, uint8_t value, bool out,
                          emu::Time at) {
      if (tracing) trace.push_back(PortCycle{port, value, out, at});
    };
  }
  void TearDown() override { fixture = nullptr; }

  // A freshly loaded program: every module as State() has it.
  emu::RunResult Run(void (*entry)(), const char* tail = "") {
    rt::state = rt::State();
    crt::state = crt::State();
    dualpage::state = dualpage::State();
    colchart::state = colchart::State();
    return emu::run_program(m, entry, tail);
  }

  // Called by a program entry before anything else: int 10h passes through
  // a hook that records every mode set (and can look at the machine just
  // before the BIOS carries it out).
  static void HookVideo() {
    pc::FarAddr a = pc::handler_address(VideoHook);
    emu::current->set_vector(0x10, a);
  }

  // Puts a key straight into the BIOS buffer, as if typed ahead.
  static void TypeAhead(uint16_t code) {
    emu::current->bios.strike(*emu::current, code, false);
  }

  bool KeyBufferEmpty() { return !m.bios.key_waiting(m); }

  emu::Machine m;
  std::vector<std::string> rows;
  std::vector<uint8_t> mode_sets;
  std::function<void(uint8_t mode)> before_mode_set;
  bool tracing = false;
  std::vector<PortCycle> trace;

 private:
  static pc::FarAddr VideoHook(pc::Regs& r) {
    if (r.ah == 0x00) {
      if (fixture->before_mode_set) fixture->before_mode_set(r.al);
      fixture->mode_sets.push_back(r.al);
    }
    return emu::rom::kInt10;  // on to the BIOS with the frame untouched
  }
};

}  // namespace program_harness

#endif
