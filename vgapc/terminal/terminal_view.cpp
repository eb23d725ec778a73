#include "vgapc/terminal/terminal_view.h"

#include <stdio.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace vgapc {

namespace {

void put(const std::string& s) {
  fwrite(s.data(), 1, s.size(), stdout);
  fflush(stdout);
}

// Bytes written to the terminal that it has not taken yet (0 when that
// cannot be told, as for a pipe or a pseudo-terminal, where a write of a
// picture waits instead until the terminal has room).
int unsent_bytes() {
  int n = 0;
  if (ioctl(STDOUT_FILENO, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

}  // namespace

bool terminal_pictures_wanted(const Options& o, bool window_open,
                              bool stdout_terminal) {
  if (window_open) return false;
  switch (o.terminal_pictures) {
    case TerminalPictures::kOff: return false;
    case TerminalPictures::kOn: return true;
    case TerminalPictures::kAuto: return stdout_terminal;
  }
  return false;
}

bool TerminalView::open_painter() {
  if (painter_) return true;
  if (failed_) return false;
  TerminalTraits t;
  t.envp = environ;
  t.answers_sixel = keys_ && keys_->answers_sixel();
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row &&
      ws.ws_xpixel && ws.ws_ypixel) {
    t.cell_width = ws.ws_xpixel / ws.ws_col;
    t.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  cell_width_ = t.cell_width;
  cell_height_ = t.cell_height;
  std::string why;
  painter_ = open_terminal_painter(t, &why);
  if (!painter_) {
    failed_ = true;
    fprintf(stderr, "vgapc: %s\n", why.c_str());
    return false;
  }
  return true;
}

void TerminalView::frame_shown(emu::Machine& m, const emu::Frame& f) {
  if (!f.graphics) {
    finish();
    return;
  }
  if (held_) return;
  struct winsize ws = {};
  int columns = 80, rows = 24;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col && ws.ws_row) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
  emu::Time changed = m.vga.last_change();
  bool still = m.now() >= changed && m.now() - changed >= kPictureStill;
  bool stale = !shown_ || changed != shown_change_ ||
               columns != shown_columns_ || rows != shown_rows_ ||
               f.width != shown_width_ || f.height != shown_height_;
  auto now = std::chrono::steady_clock::now();
  if (!stale) {
    if (now - status_at_ >= kStatusEvery && unsent_bytes() == 0)
      put(status_bytes(columns, rows));
    return;
  }
  auto since = now - drawn_at_;
  bool due = still ? since >= kPictureAtMostEvery : since >= kPictureBusyEvery;
  if (!due || unsent_bytes() > 0) return;
  // The pair that the eye mixes: this frame and the one before it.
  const emu::Frame* newer = m.vga.recent_graphics_frame(0);
  const emu::Frame* older = m.vga.recent_graphics_frame(1);
  // Frames made while the VGA made no pixels (a hurry) cannot be drawn.
  if (!newer || !older || older->width != newer->width ||
      older->height != newer->height ||
      older->rgb.size() != newer->rgb.size() ||
      newer->rgb.size() != (size_t)newer->width * newer->height * 3 ||
      !open_painter())
    return;
  draw(*older, *newer, columns, rows);
  drawn_at_ = now;
  shown_change_ = changed;
  shown_columns_ = columns;
  shown_rows_ = rows;
  shown_width_ = f.width;
  shown_height_ = f.height;
}

void TerminalView::draw(const emu::Frame& older, const emu::Frame& newer,
                        int columns, int rows) {
  std::vector<uint8_t> rgb = blend_.mix_frames(older, newer);
  // The last line stays free, so that the terminal never scrolls.
  CellBox box = fit_4_to_3(columns, rows > 1 ? rows - 1 : 1, cell_width_,
                           cell_height_);
  int left = (columns - box.columns) / 2;
  if (!shown_) {
    enter_alternate_screen();
    shown_ = true;
  }
  std::string out = "\x1b[H\x1b[2J";
  std::string indent =
      left > 0 ? "\x1b[" + std::to_string(left) + "C" : std::string();
  std::string picture =
      painter_->draw(rgb.data(), newer.width, newer.height, box.columns,
                     box.rows);
  // Each row of cells starts at the picture's left edge.
  out += indent;
  for (char c : picture) {
    out += c;
    if (c == '\n') out += indent;
  }
  out += "\x1b[0m";
  out += status_bytes(columns, rows);
  put(out);
}

std::string TerminalView::status_bytes(int columns, int rows) {
  status_at_ = std::chrono::steady_clock::now();
  if (!status_ || rows < 2) return "";
  // Short of the last column, so that the terminal never scrolls.
  std::string words = status_().substr(0, columns > 1 ? columns - 1 : 0);
  return "\x1b[" + std::to_string(rows) + ";1H\x1b[2K\x1b[2m" + words +
         "\x1b[0m";
}

void TerminalView::finish() {
  if (!shown_) return;
  shown_ = false;
  // The rest of a picture that the terminal has not taken yet is dropped,
  // so that the prompt comes at once (a pseudo-terminal does not say how
  // much is left, so this is done in any case); a string or sequence cut
  // short is ended first.
  if (tcflush(STDOUT_FILENO, TCOFLUSH) == 0) put("\x1b\\\x1b[0m");
  leave_alternate_screen();
}

}  // namespace vgapc
