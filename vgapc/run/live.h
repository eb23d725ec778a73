// vgapc as a person uses it: the window or the terminal, keys as they are
// typed, and the virtual clock held to the wall clock.
//
// A run is live when it has a window, or when vgapc was started from a
// terminal (standard input and output both terminals) without headless
// outputs. A run that is not live behaves exactly as vgapc does headless.
#ifndef VGAPC_RUN_LIVE_H
#define VGAPC_RUN_LIVE_H

#include <chrono>
#include <memory>
#include <string>

#include "emu/frame.h"
#include "emu/machine.h"
#include "vgapc/command_line/options.h"
#include "vgapc/live/pacer.h"
#include "vgapc/live/shown_views.h"
#include "vgapc/picture/font.h"
#include "vgapc/picture/perceived.h"
#include "vgapc/terminal/terminal.h"
#include "vgapc/window/window.h"

namespace vgapc {

// Which of the live front ends a run gets.
struct LiveChoice {
  bool window = false;    // try to open a window
  bool terminal = false;  // keys from the terminal in raw mode
};

// The choice for these options. `interactive`: standard input and output
// are terminals; `display`: the environment names a display.
LiveChoice choose_live(const Options& o, bool interactive, bool display);

// Whether a person watches this run, as the environment stands: a window,
// keys from the terminal, or pictures drawn in it.
bool watched_run(const Options& o);

class LiveFrontEnd {
 public:
  LiveFrontEnd(const Options& o, const std::string& program_name);
  ~LiveFrontEnd();

  // Looks at the environment, opens the window or takes the terminal, and
  // makes the machine's keyboard live when keys will come from a person.
  // False with a reason when --window was asked for and no window opens.
  bool start(emu::Machine& m, std::string* error);

  bool active() const { return window_ || terminal_.raw(); }
  bool window_open() const { return window_ != nullptr; }
  // On a way out of a picture: at full speed to the next text screen, or
  // until the screen stands still.
  bool hurrying() const { return hurrying_; }
  // The terminal that keys come from, or null.
  Terminal* keys_terminal() { return terminal_.raw() ? &terminal_ : nullptr; }

  // Every frame shown: paces, takes keys, draws the window.
  void frame_shown(emu::Machine& m, const emu::Frame& f);

  // The status line of pictures in the terminal: the program, the frame
  // rate and the pace.
  std::string status_words() const;

  // The run is over: the window closes, the terminal is restored.
  void finish();

 private:
  void take_keys(emu::Machine& m, const std::vector<emu::Key>& keys);
  void toggle_fast_forward(emu::Machine& m);
  // Takes from `keys` those that are vgapc's own (F10), and hurries the run
  // on a way out of a picture in the terminal.
  void own_terminal_keys(emu::Machine& m, std::vector<emu::Key>* keys);
  void draw(emu::Machine& m, const emu::Frame& f);
  void screenshot();
  // `note` in the title for a few wall seconds.
  void note_in_title(const std::string& note);
  void update_title(emu::Machine& m, const emu::Frame& f);
  std::string title_for(emu::Machine& m, const emu::Frame& f) const;
  // " - 70.1 frames/s - fast-forward - 3 dropped", as far as known.
  std::string pace_report() const;

  const Options& options_;
  std::string program_;
  bool keys_live_ = false;   // keys come from the window or terminal
  std::unique_ptr<Window> window_;
  bool window_closed_ = false;
  Terminal terminal_;
  Pacer pacer_;
  bool pacing_ = false;
  bool hurrying_ = false;  // at full speed to the end of the picture
  double speed_before_hurry_ = 1;
  emu::Time hurry_from_ = 0;
  Font font_;
  bool raw_view_ = false;
  // What the window shows now, both views.
  ShownViews views_;
  std::string title_;
  emu::Time title_due_ = 0;
  std::string title_note_;
  std::chrono::steady_clock::time_point title_note_until_;
};

}  // namespace vgapc

#endif
