// One program run on the page: the emulated PC at the pace the page asks
// for (real time, a factor, unlimited), its frames drawn on the page's canvas,
// keys from the page, as vgapc's window does it.
#ifndef WEB_RUN_H
#define WEB_RUN_H

#include <stdint.h>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "vgapc/live/pacer.h"
#include "vgapc/live/shown_views.h"
#include "vgapc/picture/font.h"
#include "vgapc/picture/perceived.h"
#include "vgapc/programs/programs.h"

namespace web {

// What the page asks for between frames (web_requests in library.js).
constexpr int kRequestToggleView = 1;  // perceived <-> raw frames
constexpr int kRequestViews = 2;       // hand both views over (to save)
constexpr int kRequestSpeed = 4;       // the page's speed (web_speed) changed

// Where the page's files reach the emulated DOS: C:\ and current.
constexpr const char* kDriveC = "/C";

class PageRun {
 public:
  PageRun(const vgapc::Program& program, const vgapc::Font& font);

  // Runs the program with `tail` as its command tail (`args` its words)
  // until it ends, with no limit of virtual time, as a live vgapc runs;
  // returns the exit status as vgapc would (the program's exit code, or
  // 126 for a stop of the emulator), with the reason of a stop in *why.
  // vgapc's notes (the check before the run, the words after a run-time
  // error) go to the line above the monitor.
  int run(const std::string& tail, const std::vector<std::string>& args,
          std::string* why);

  // Both views as the page shows them now, handed to the page; after the
  // end, the last graphics picture as vgapc --png takes it, and its frame.
  void hand_views();

  double virtual_seconds() const;

 private:
  void frame_shown(const emu::Frame& f);
  void take_keys();
  void draw(const emu::Frame& f);
  void show(const vgapc::Picture& p);
  void update_title(const emu::Frame& f);

  const vgapc::Program& program_;
  const vgapc::Font& font_;
  emu::Machine m_;
  emu::Time start_ = 0;
  vgapc::Pacer pacer_;
  vgapc::ShownViews views_{vgapc::BlendKind::kLinear};
  vgapc::PerceivedPicture perceived_{vgapc::BlendKind::kLinear,
                                     [this](int back) {
                                       return m_.vga.recent_graphics_frame(back);
                                     }};
  bool ended_ = false;
  bool raw_view_ = false;
  std::vector<uint8_t> rgba_;  // what the canvas gets
  std::string title_;
  emu::Time title_due_ = 0;
};

}  // namespace web

#endif
