// Keys from the terminal that vgapc was started from.
//
// Standard input goes into raw mode (no line editing, no echo, Ctrl-C as a
// byte), and the bytes typed become the keys a PC keyboard would give: the
// escape sequences of cursor and function keys as extended keys, Ctrl-C as
// Ctrl-Break. Output is left as it is, so the text screen reaches the
// terminal as it does without raw mode. The terminal's settings come back on
// every way out: the end of the run, exit(), and the signals that end a
// process.
#ifndef VGAPC_TERMINAL_TERMINAL_H
#define VGAPC_TERMINAL_TERMINAL_H

#include <stdint.h>
#include <string>
#include <vector>

#include "emu/keyboard.h"

namespace vgapc {

// Turns the bytes that a terminal sends into keys.
class TerminalDecoder {
 public:
  // Takes bytes read from the terminal.
  void feed(const uint8_t* bytes, size_t n);
  // Keys complete so far. A lone Esc at the end may be the start of an
  // escape sequence whose rest is still on its way: it is held back unless
  // `settled` (no byte has come for a while).
  void take(std::vector<emu::Key>* keys, bool settled);
  bool holding() const { return !pending_.empty(); }
  // Characters refused since the last call: typed, but none that a PC
  // keyboard gives DOS (beyond ASCII).
  int take_refused() {
    int n = refused_;
    refused_ = 0;
    return n;
  }

 private:
  // Decodes one key from the front of pending_; returns the bytes used, or 0
  // if the front is an incomplete sequence.
  size_t decode(std::vector<emu::Key>* keys, bool settled);
  std::string pending_;
  int refused_ = 0;
};

// Whether a primary device attributes answer "ESC [ ? CLASS ; ATTR ... c"
// starts at `at` in `s`: its length, 0 if there is none (yet), and whether
// its attributes after the class name sixel graphics (4).
size_t attributes_answer(const std::string& s, size_t at, bool* sixel);

class Terminal {
 public:
  Terminal() = default;
  ~Terminal() { restore(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Raw mode on standard input if it is a terminal; false if it is not or
  // its settings cannot be changed.
  bool enter_raw();
  void restore();
  bool raw() const { return raw_; }

  // Keys typed since the last call (never waits).
  void poll(std::vector<emu::Key>* keys);

  // Whether the terminal says that it draws sixel graphics: its primary
  // device attributes, asked once (raw mode only; a terminal that does not
  // answer within a quarter of a second draws none). Keys typed meanwhile
  // are kept.
  bool answers_sixel();

 private:
  bool raw_ = false;
  bool asked_ = false;
  bool sixel_ = false;
  TerminalDecoder decoder_;
  int quiet_polls_ = 0;  // polls since the last byte came
};

// The terminal's alternate screen, which pictures are drawn on (the cursor
// hidden meanwhile); it is left on every way out, as raw mode is.
void enter_alternate_screen();
void leave_alternate_screen();

}  // namespace vgapc

#endif
