// The adapter test, the two-field mode and the way back to the caller's mode.
#include "tests/unit/fieldvga_fixture.h"

namespace hbtest {
namespace {

using ModeTest = HueTest;

// An int 10h that answers the display combination call as told and passes
// everything else on to the BIOS; it records the modes set through it.
struct VideoSpy {
  uint8_t al = 0x1A, bl = 0x08;
  bool fake_dcc = false;
  std::vector<uint8_t> mode_sets;
};
VideoSpy spy;

pc::FarAddr video_spy(pc::Regs& r) {
  if (spy.fake_dcc && r.ax == 0x1A00) {
    r.al = spy.al;
    r.bl = spy.bl;
    r.bh = 0;
    return 0;
  }
  if (r.ah == 0x00) spy.mode_sets.push_back(r.al);
  return emu::rom::kInt10;
}

void install_video_spy() {
  pc::FarAddr a = pc::handler_address(video_spy);
  pc::cli();
  pc::pokew(0, 0x10 * 4, pc::far_off(a));
  pc::pokew(0, 0x10 * 4 + 2, pc::far_seg(a));
  pc::sti();
}

uint8_t present;

TEST_F(ModeTest, VgaPresentReadsTheDisplayCombinationCode) {
  struct Case {
    uint8_t al, bl, want;
  };
  static const Case cases[] = {
      {0x12, 0x08, 0x00},  // no VGA BIOS: the function is not supported
      {0x1A, 0x06, 0x00},  {0x1A, 0x00, 0x00}, {0x1A, 0x07, 0xFF},
      {0x1A, 0x08, 0xFF},  {0x1A, 0x0B, 0xFE}, {0x1A, 0xFF, 0xFE},
  };
  for (const Case& c : cases) {
    spy = VideoSpy();
    spy.fake_dcc = true;
    spy.al = c.al;
    spy.bl = c.bl;
    Run([] {
      install_video_spy();
      present = fieldvga::vga_present();
    });
    EXPECT_EQ(present, c.want) << "AL " << int(c.al) << " BL " << int(c.bl);
  }
}

TEST_F(ModeTest, VgaPresentOnTheEmulatedAdapters) {
  struct Case {
    emu::Adapter adapter;
    uint8_t want;
  };
  static const Case cases[] = {{emu::Adapter::kVga, 0xFF},
                               {emu::Adapter::kEga, 0},
                               {emu::Adapter::kCga, 0},
                               {emu::Adapter::kMda, 0}};
  for (const Case& c : cases) {
    m.bios.set_adapter(c.adapter);
    Run([] { present = fieldvga::vga_present(); });
    EXPECT_EQ(present, c.want) << int(c.adapter);
  }
}

TEST_F(ModeTest, FieldModeOnSetsTheTwoFieldModeOverClearedMemory) {
  Run([] {
    UnchainedMode(0xA55A);  // garbage in every byte of every plane
    fixture->tracing = true;
    fieldvga::field_mode_on();
    fixture->tracing = false;
  });

  EXPECT_EQ(m.vga.gc_reg(0x05) & 0x10, 0);  // Host Odd/Even off
  EXPECT_EQ(m.vga.gc_reg(0x06) & 0x02, 0);  // Chain Odd/Even off
  EXPECT_EQ(m.vga.seq_reg(0x04), 0x06);     // Chain 4 off, odd/even off
  EXPECT_EQ(m.vga.seq_reg(0x02), 0x0F);
  EXPECT_EQ(m.vga.crtc_reg(0x09), 0x40);    // one line per row, no doubling
  EXPECT_EQ(m.vga.crtc_reg(0x14), 0x00);    // Double-Word off
  EXPECT_EQ(m.vga.crtc_reg(0x17), 0xA3);    // word addressing, Address Wrap
  EXPECT_EQ(m.vga.crtc_reg(0x13), 0x28);
  EXPECT_EQ(m.vga.crtc_reg(0x0D), 0x00);
  EXPECT_EQ(fieldvga::state.saved_video_mode, 0x13);

  int dirty = 0;
  for (int p = 0; p < 4; p++)
    for (int off = 0; off < 65536; off++)
      if (plane_byte(p, (uint16_t)off)) dirty++;
  EXPECT_EQ(dirty, 0);
  EXPECT_EQ(dac(), reference_palette());
  EXPECT_EQ(m.space.handler(m.vector(0x08)), fieldvga::field_tick);

  // Six read-modify-writes, in the order of the mode's steps, before the
  // palette: index out, data in, data out with only the named bits changed.
  struct Rmw {
    uint16_t port;
    uint8_t index, keep, set;
  };
  static const Rmw steps[] = {
      {0x3CE, 0x05, 0xEF, 0x00}, {0x3CE, 0x06, 0xFD, 0x00},
      {0x3C4, 0x04, 0xF7, 0x04}, {0x3D4, 0x09, 0x70, 0x00},
      {0x3D4, 0x14, 0xBF, 0x00}, {0x3D4, 0x17, 0xBF, 0x00},
  };
  ASSERT_GE(trace.size(), 19u);
  for (int i = 0; i < 6; i++) {
    const Cycle* c = &trace[3 * i];
    SCOPED_TRACE(testing::Message() << "step " << i);
    EXPECT_TRUE(c[0].out && c[0].port == steps[i].port &&
                c[0].value == steps[i].index);
    EXPECT_TRUE(!c[1].out && c[1].port == steps[i].port + 1);
    EXPECT_TRUE(c[2].out && c[2].port == steps[i].port + 1);
    EXPECT_EQ(c[2].value, (c[1].value & steps[i].keep) | steps[i].set);
  }
  EXPECT_TRUE(trace[18].out && trace[18].port == 0x3C8);
}

TEST_F(ModeTest, FieldModeOffHandsBackTheModeFound) {
  for (uint8_t mode : {0x03, 0x12}) {
    spy = VideoSpy();
    static uint8_t caller_mode;
    caller_mode = mode;
    Run([] {
      install_video_spy();
      pc::Regs r = {};
      r.ax = caller_mode;
      pc::intcall(0x10, r);
      fieldvga::field_mode_on();
      fieldvga::field_mode_off();
    });
    std::vector<uint8_t> want = {mode, 0x13, mode};
    EXPECT_EQ(spy.mode_sets, want);
    EXPECT_EQ(m.read8(0x449), mode);
  }
}

TEST_F(ModeTest, ScreenOffAndOnTouchOnlyScreenOff) {
  static uint8_t off_value, on_value;
  Run([] {
    UnchainedMode(0x1234);
    fieldvga::screen_off();
    off_value = emu::current->vga.seq_reg(0x01);
    fieldvga::screen_on();
    on_value = emu::current->vga.seq_reg(0x01);
  });
  EXPECT_EQ(off_value, 0x21);  // mode 13h's 01h with Screen Off
  EXPECT_EQ(on_value, 0x01);
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(plane_byte(p, 1000), 0x34);
    EXPECT_EQ(plane_byte(p, 1001), 0x12);
  }
}

}  // namespace
}  // namespace hbtest
