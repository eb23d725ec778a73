#include "vgapc/terminal/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "vgapc/command_line/key_script.h"

namespace vgapc {

namespace {

// --- Settings to bring back, reachable from a signal handler. ---

struct termios g_saved;
volatile sig_atomic_t g_saved_valid = 0;

// The alternate screen that a picture is drawn on, and back.
constexpr char kEnterAlternate[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveAlternate[] = "\x1b[?25h\x1b[?1049l";
volatile sig_atomic_t g_alternate = 0;

// Keys typed and never read go with the raw mode: none reaches the shell.
void restore_saved() {
  if (g_alternate) {
    g_alternate = 0;
    ssize_t n = write(STDOUT_FILENO, kLeaveAlternate, sizeof kLeaveAlternate - 1);
    (void)n;
  }
  if (!g_saved_valid) return;
  tcflush(STDIN_FILENO, TCIFLUSH);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

// The signals that end a process by default and can be caught.
const int kFatalSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGABRT,
                             SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGPIPE,
                             SIGALRM, SIGUSR1, SIGUSR2};

void on_fatal_signal(int sig) {
  restore_saved();
  g_saved_valid = 0;
  // End as the signal would have ended us, so the parent sees it.
  signal(sig, SIG_DFL);
  raise(sig);
}

bool g_handlers_installed = false;

void install_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  atexit(restore_saved);
  for (int sig : kFatalSignals) {
    struct sigaction old;
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // keep what the parent chose
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

// How long a terminal may take to say what it is.
constexpr int kAnswerMs = 250;

// Polls without a byte before a held Esc counts as the Esc key (each poll
// comes at a frame, about 14 ms apart at real-time pace).
constexpr int kEscSettlePolls = 3;

emu::Key named(const char* name) {
  emu::Key k;
  named_key(name, &k);
  return k;
}

// The key of the final byte of "ESC [ ... X" / "ESC O X".
const char* letter_key(char c) {
  switch (c) {
    case 'A': return "Up";
    case 'B': return "Down";
    case 'C': return "Right";
    case 'D': return "Left";
    case 'H': return "Home";
    case 'F': return "End";
    case 'P': return "F1";
    case 'Q': return "F2";
    case 'R': return "F3";
    case 'S': return "F4";
    default: return nullptr;
  }
}

// The key of "ESC [ N ~".
const char* tilde_key(int n) {
  switch (n) {
    case 1: case 7: return "Home";
    case 2: return "Ins";
    case 3: return "Del";
    case 4: case 8: return "End";
    case 5: return "PgUp";
    case 6: return "PgDn";
    case 11: return "F1";
    case 12: return "F2";
    case 13: return "F3";
    case 14: return "F4";
    case 15: return "F5";
    case 17: return "F6";
    case 18: return "F7";
    case 19: return "F8";
    case 20: return "F9";
    case 21: return "F10";
    case 23: return "F11";
    case 24: return "F12";
    default: return nullptr;
  }
}

}  // namespace

size_t attributes_answer(const std::string& s, size_t at, bool* sixel) {
  if (s.compare(at, 3, "\x1b[?") != 0) return 0;
  size_t end = at + 3;
  while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == ';'))
    end++;
  if (end >= s.size() || s[end] != 'c') return 0;
  std::string params = s.substr(at + 3, end - at - 3) + ";";
  size_t first = params.find(';');
  *sixel = params.find(";4;", first) != std::string::npos;
  return end + 1 - at;
}

void TerminalDecoder::feed(const uint8_t* bytes, size_t n) {
  pending_.append((const char*)bytes, n);
}

size_t TerminalDecoder::decode(std::vector<emu::Key>* keys, bool settled) {
  const std::string& p = pending_;
  uint8_t c = (uint8_t)p[0];
  emu::Key k;
  if (c != 0x1B) {
    if (c == 0x03) {
      k.ctrl_break = true;  // Ctrl-C stops the program as Ctrl-Break does
    } else if (c == 0x0D || c == 0x0A) {
      k = named("Enter");
    } else if (c == 0x7F || c == 0x08) {
      k = named("Backspace");
    } else if (c == 0x09) {
      k = named("Tab");
    } else if (c >= 0x01 && c <= 0x1A) {
      // Ctrl and a letter: the letter's scan code with the control code.
      typed_key((char)('a' + c - 1), &k);
      k.code = (uint16_t)((k.code & 0xFF00) | c);
    } else if (c >= 0x80) {
      // A character beyond ASCII, which DOS cannot take: refused whole,
      // with the bell.
      size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      size_t used = 1;
      while (used < n && used < p.size() && ((uint8_t)p[used] & 0xC0) == 0x80)
        used++;
      if (used < n && used == p.size() && !settled) return 0;  // more to come
      refused_++;
      return used;
    } else if (!typed_key((char)c, &k)) {
      return 1;  // nothing a PC keyboard types: dropped
    }
    keys->push_back(k);
    return 1;
  }
  if (p.size() == 1) {
    if (!settled) return 0;
    keys->push_back(named("Esc"));
    return 1;
  }
  char intro = p[1];
  if (intro != '[' && intro != 'O') {
    // Esc then another key (Alt held on many terminals): both, in turn.
    keys->push_back(named("Esc"));
    return 1;
  }
  // "ESC [ [ A".."ESC [ [ E": F1 to F5 of the Linux console.
  if (intro == '[' && p.size() >= 3 && p[2] == '[') {
    if (p.size() < 4) return settled ? p.size() : 0;
    if (p[3] >= 'A' && p[3] <= 'E') {
      const char* f[] = {"F1", "F2", "F3", "F4", "F5"};
      keys->push_back(named(f[p[3] - 'A']));
    }
    return 4;
  }
  // Parameters (digits and ';') up to the final byte.
  size_t i = 2;
  int first = -1;  // the first parameter; modifiers after ';' are ignored
  bool in_first = true;
  while (i < p.size() && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) {
    if (p[i] == ';') {
      in_first = false;
    } else if (in_first) {
      first = (first < 0 ? 0 : first) * 10 + (p[i] - '0');
      if (first > 1000) first = 1000;
    }
    i++;
  }
  if (i >= p.size()) return settled ? p.size() : 0;  // not complete yet
  char final_byte = p[i];
  const char* name = final_byte == '~' ? tilde_key(first)
                                       : letter_key(final_byte);
  if (name) keys->push_back(named(name));
  return i + 1;  // an unknown sequence is dropped whole
}

void TerminalDecoder::take(std::vector<emu::Key>* keys, bool settled) {
  while (!pending_.empty()) {
    size_t used = decode(keys, settled);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

bool Terminal::enter_raw() {
  if (raw_) return true;
  if (!isatty(STDIN_FILENO)) return false;
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) return false;
  g_saved = t;
  g_saved_valid = 1;
  install_handlers();
  // Keys one by one, unechoed, with Ctrl-C, Ctrl-Z and Ctrl-S as bytes; CR
  // stays CR, as the Enter key gives it. Output processing is left on.
  t.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
  t.c_iflag &= ~(tcflag_t)(ICRNL | INLCR | IGNCR | IXON);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) != 0) {
    g_saved_valid = 0;
    return false;
  }
  raw_ = true;
  return true;
}

void Terminal::restore() {
  if (!raw_) return;
  restore_saved();
  g_saved_valid = 0;
  raw_ = false;
}

void Terminal::poll(std::vector<emu::Key>* keys) {
  if (!raw_) return;
  bool got = false;
  for (;;) {
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&pfd, 1, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(pfd.revents & (POLLIN | POLLHUP))) break;
    uint8_t buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of input: no more keys will come from here
    decoder_.feed(buf, (size_t)n);
    got = true;
  }
  quiet_polls_ = got ? 0 : quiet_polls_ + 1;
  decoder_.take(keys, quiet_polls_ >= kEscSettlePolls);
  if (decoder_.take_refused()) {
    ssize_t n = write(STDOUT_FILENO, "\a", 1);  // the terminal's bell
    (void)n;
  }
}

bool Terminal::answers_sixel() {
  if (asked_) return sixel_;
  asked_ = true;
  if (!raw_ || !isatty(STDOUT_FILENO)) return false;
  fflush(stdout);
  if (write(STDOUT_FILENO, "\x1b[c", 3) != 3) return false;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  std::string got;
  for (;;) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(
                   deadline - std::chrono::steady_clock::now())
                   .count();
    if (left <= 0) break;
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    int r = ::poll(&pfd, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    uint8_t buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    got.append((const char*)buf, (size_t)n);
    size_t esc = got.find("\x1b[?");
    size_t len = esc == std::string::npos
                     ? 0
                     : attributes_answer(got, esc, &sixel_);
    if (len) {
      got.erase(esc, len);
      break;
    }
  }
  // Whatever else came is what the person typed.
  decoder_.feed((const uint8_t*)got.data(), got.size());
  return sixel_;
}

void enter_alternate_screen() {
  if (g_alternate) return;
  install_handlers();
  fflush(stdout);
  ssize_t n = write(STDOUT_FILENO, kEnterAlternate, sizeof kEnterAlternate - 1);
  (void)n;
  g_alternate = 1;
}

void leave_alternate_screen() {
  if (!g_alternate) return;
  fflush(stdout);
  g_alternate = 0;
  ssize_t n = write(STDOUT_FILENO, kLeaveAlternate, sizeof kLeaveAlternate - 1);
  (void)n;
}

}  // namespace vgapc
