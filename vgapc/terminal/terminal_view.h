// Graphics screens drawn in the terminal that standard output goes to, when
// no window shows them: the perceived picture, sized to the terminal, on
// the terminal's alternate screen, so that the text before it comes back
// with text mode. A change is drawn once the screen has stood still, and
// while it keeps changing (a drawing, a fade) a few times a wall second, as
// fast as the terminal takes the pictures: one that has not taken the last
// yet gets none, so a slow link drops pictures, never keys. A status line
// (the pace, the frame rate) stands on the terminal's last line.
#ifndef VGAPC_TERMINAL_TERMINAL_VIEW_H
#define VGAPC_TERMINAL_TERMINAL_VIEW_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "emu/frame.h"
#include "emu/machine.h"
#include "vgapc/command_line/options.h"
#include "vgapc/picture/blend.h"
#include "vgapc/terminal/terminal.h"
#include "vgapc/terminal/terminal_picture.h"

namespace vgapc {

// How long the screen stands still before it is drawn: long enough that a
// fade or a drawing is not drawn step by step, short enough to seem at once.
constexpr emu::Time kPictureStill = 100 * emu::kMillisecond;
// While the screen keeps changing, a picture at least this often.
constexpr std::chrono::milliseconds kPictureBusyEvery(200);
// And never more often than this, to leave the host for the emulation.
constexpr std::chrono::milliseconds kPictureAtMostEvery(30);
// How often the status line is brought up to date.
constexpr std::chrono::milliseconds kStatusEvery(500);

// Whether graphics screens go to the terminal, for these options.
bool terminal_pictures_wanted(const Options& o, bool window_open,
                              bool stdout_terminal);

class TerminalView {
 public:
  explicit TerminalView(BlendKind blend) : blend_(blend) {}
  ~TerminalView() { finish(); }

  // `keys` (may be null) is the terminal that keys come from, which is
  // asked whether it draws sixels; `status` (may be empty) gives the words
  // of the status line.
  void start(Terminal* keys, std::function<std::string()> status) {
    keys_ = keys;
    status_ = std::move(status);
  }
  void frame_shown(emu::Machine& m, const emu::Frame& f);
  // While held, no picture is drawn (the run hurries to its end).
  void hold(bool held) { held_ = held; }
  // Back to the terminal's own screen, if a picture is up.
  void finish();

 private:
  bool open_painter();
  void draw(const emu::Frame& older, const emu::Frame& newer, int columns,
            int rows);
  // The status line's bytes, on the last of `rows` rows.
  std::string status_bytes(int columns, int rows);

  Blend blend_;
  Terminal* keys_ = nullptr;
  std::function<std::string()> status_;
  std::chrono::steady_clock::time_point drawn_at_, status_at_;
  std::unique_ptr<TerminalPainter> painter_;
  bool failed_ = false;
  bool held_ = false;
  bool shown_ = false;  // a picture is up on the alternate screen
  emu::Time shown_change_ = 0;
  int shown_columns_ = 0, shown_rows_ = 0;
  int shown_width_ = 0, shown_height_ = 0;
  int cell_width_ = 0, cell_height_ = 0;  // pixels, 0 when unknown
};

}  // namespace vgapc

#endif
