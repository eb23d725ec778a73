#include "vgapc/run/live.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "vgapc/picture/png_writer.h"
#include "vgapc/run/screen_scale.h"
#include "vgapc/terminal/terminal_view.h"

namespace vgapc {

namespace {

// The BIOS data area's video mode byte (0040:0049).
constexpr uint32_t kBiosVideoMode = 0x449;
// How often the title is brought up to date.
constexpr emu::Time kTitleEvery = emu::kSecond / 2;
// The BIOS codes of F10 and Esc as the terminal's decoder gives them.
constexpr uint16_t kFastForwardCode = 0x4400;
constexpr uint16_t kEscCode = 0x011B;
// How long the screen stands still before a hurry ends: longer than a
// program takes to begin its fade-out after the key.
constexpr emu::Time kHurryStill = 250 * emu::kMillisecond;
// How long a note (where a screenshot went) stands in the title.
constexpr std::chrono::seconds kTitleNoteFor(3);

bool display_named() {
  const char* x = getenv("DISPLAY");
  const char* wl = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

// Glyphs for a run without a console font: a block for every character that
// is not blank, so that text is at least seen to be there.
void block_font(Font* f) {
  for (int c = 0; c < 256; c++) {
    bool blank = c == 0 || c == 0x20 || c == 0xFF;
    for (int r = 0; r < 16; r++)
      f->glyph[c][r] = !blank && r >= 3 && r <= 12 ? 0x7E : 0;
  }
}

// A file name in the current directory as an absolute path, to say where
// a screenshot went whatever directory the person looks from.
std::string absolute_name(const char* name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(name, ec);
  return ec ? std::string(name) : p.string();
}

}  // namespace

LiveChoice choose_live(const Options& o, bool interactive, bool display) {
  LiveChoice c;
  bool headless_outputs =
      !o.png.empty() || !o.frames_dir.empty() || !o.report.empty();
  if (o.window) {
    c.window = true;
  } else if (!o.headless && interactive && display && !headless_outputs) {
    c.window = true;
  }
  // A person at a terminal types there, also while a window is open, and
  // nothing typed reaches the shell afterwards.
  c.terminal = interactive;
  return c;
}

bool watched_run(const Options& o) {
  bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  LiveChoice c = choose_live(o, interactive, display_named());
  return c.window || c.terminal ||
         terminal_pictures_wanted(o, false, isatty(STDOUT_FILENO));
}

LiveFrontEnd::LiveFrontEnd(const Options& o, const std::string& program_name)
    : options_(o), program_(program_name), views_(o.blend) {}

LiveFrontEnd::~LiveFrontEnd() { finish(); }

bool LiveFrontEnd::start(emu::Machine& m, std::string* error) {
  bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  LiveChoice c = choose_live(options_, interactive, display_named());
  if (c.window) {
    WindowOptions wo;
    wo.integer_scale = options_.integer_scale;
    std::string why;
    window_ = open_window(wo, program_ + " - vgapc", &why);
    if (!window_) {
      if (options_.window) {
        *error = why;
        return false;
      }
      fprintf(stderr, "vgapc: %s; the run is shown in the terminal\n",
              why.c_str());
    }
  }
  if (window_) {
    std::string why;
    if (!load_default_font(&font_, &why)) {
      fprintf(stderr, "vgapc: %s; text in the window is shown as blocks\n",
              why.c_str());
      block_font(&font_);
    }
  }
  if (c.terminal || (window_ && isatty(STDIN_FILENO))) terminal_.enter_raw();
  // The script, if any, comes first; then the person's keys.
  keys_live_ = active();
  if (keys_live_) m.keys.set_live(true);
  // A person watching the terminal sees a line while it is typed.
  if (active() && isatty(STDOUT_FILENO)) m.mirror.set_live(true);
  if (active()) {
    double rate = m.vga.frame_rate();
    emu::Time period =
        rate > 1 ? (emu::Time)(emu::kSecond / rate) : emu::kSecond / 70;
    pacer_.start(m.now(), period);
    pacer_.set_speed(options_.speed, m.now());
    pacing_ = true;
  }
  return true;
}

void LiveFrontEnd::take_keys(emu::Machine& m,
                             const std::vector<emu::Key>& keys) {
  if (!keys_live_) return;
  // They wait for room in the BIOS buffer, so a paste arrives whole.
  for (const emu::Key& k : keys) m.keys.type(m, k);
}

void LiveFrontEnd::frame_shown(emu::Machine& m, const emu::Frame& f) {
  bool on_time = true;
  if (pacing_) on_time = pacer_.frame_due(m.now());

  if (hurrying_) {
    // The hurry ends with the picture: at text mode, or when the screen
    // stands still (RLEVIEW stopped drawing at Esc and shows what it has).
    emu::Time since = std::max(m.vga.last_change(), hurry_from_);
    bool still = m.now() >= since && m.now() - since >= kHurryStill;
    if (!f.graphics || still) {
      hurrying_ = false;
      pacer_.set_speed(speed_before_hurry_, m.now());
    }
  }
  if (terminal_.raw()) {
    std::vector<emu::Key> keys;
    terminal_.poll(&keys);
    own_terminal_keys(m, &keys);
    take_keys(m, keys);
  }
  if (window_) {
    WindowEvents ev;
    window_->poll(&ev);
    take_keys(m, ev.keys);
    if (ev.toggle_view) {
      raw_view_ = !raw_view_;
      title_due_ = 0;
    }
    if (ev.toggle_speed) toggle_fast_forward(m);
    if (ev.closed) {
      // As Ctrl-Break: the program ends through its exit procedures, with
      // no window left to wait for.
      window_.reset();
      window_closed_ = true;
      pacing_ = false;
      emu::Key k;
      k.ctrl_break = true;
      m.keys.strike_first(k, m.now());
      m.keys.set_live(false);
      return;
    }
    // A late frame is not drawn: drawing it would only make the next late.
    // At unlimited speed a frame is drawn when a picture is due.
    bool drawn = on_time || ev.screenshot;
    if (drawn) draw(m, f);
    if (ev.screenshot) screenshot();
    if (drawn || !pacer_.unlimited()) update_title(m, f);
  }
}

void LiveFrontEnd::toggle_fast_forward(emu::Machine& m) {
  if (!pacing_) return;
  // Unlimited, or back to the pace asked for (real time if that was
  // unlimited too).
  double back = options_.speed == kUnlimitedSpeed ? 1 : options_.speed;
  pacer_.set_speed(pacer_.unlimited() ? back : kUnlimitedSpeed, m.now());
  hurrying_ = false;
  title_due_ = 0;
}

void LiveFrontEnd::own_terminal_keys(emu::Machine& m,
                                     std::vector<emu::Key>* keys) {
  std::vector<emu::Key> kept;
  for (const emu::Key& k : *keys) {
    if (!k.ctrl_break && k.code == kFastForwardCode) {
      toggle_fast_forward(m);
      continue;  // the program never sees it, as in the window
    }
    // Ways out of a picture in the terminal: the program gets the key, and
    // what it does until its next text screen (a fade-out, the rest of a
    // drawing) goes at full speed, so the person is not kept waiting.
    uint8_t ascii = (uint8_t)k.code;
    bool way_out = k.ctrl_break || k.code == kEscCode || ascii == 'q' ||
                   ascii == 'Q';
    if (way_out && !window_ && pacing_ && m.vga.graphics_mode() &&
        !hurrying_) {
      speed_before_hurry_ = pacer_.speed();
      pacer_.set_speed(kUnlimitedSpeed, m.now());
      hurrying_ = true;
      hurry_from_ = m.now();
    }
    kept.push_back(k);
  }
  keys->swap(kept);
}

std::string LiveFrontEnd::pace_report() const {
  std::string t;
  // The rate is known once a second of frames has been counted.
  if (pacer_.frame_rate() > 0) {
    char rate[64];
    snprintf(rate, sizeof rate, " - %.1f frames/s", pacer_.frame_rate());
    t += rate;
  }
  t += pace_words(pacer_);
  if (pacer_.dropped())
    t += " - " + std::to_string(pacer_.dropped()) + " dropped";
  return t;
}

std::string LiveFrontEnd::status_words() const {
  return program_ + pace_report() + " (" + kSpeedKeyName +
         " fast-forward) - vgapc";
}

void LiveFrontEnd::draw(emu::Machine& m, const emu::Frame& f) {
  views_.draw(m.vga, font_, f);
  const Picture& p = raw_view_ ? views_.raw() : views_.perceived();
  if (!p.rgb.empty()) window_->show(p.rgb.data(), p.width, p.height);
}

void LiveFrontEnd::screenshot() {
  // The first free number, so that no earlier screenshot is overwritten.
  for (int n = 1; n < 10000; n++) {
    char perceived[64], raw[64];
    snprintf(perceived, sizeof perceived, "vgapc_%04d_perceived.png", n);
    snprintf(raw, sizeof raw, "vgapc_%04d_raw.png", n);
    if (access(perceived, F_OK) == 0 || access(raw, F_OK) == 0) continue;
    std::string error;
    Picture p = scale_screen(views_.perceived(), options_.shot_scale);
    Picture r = scale_screen(views_.raw(), options_.shot_scale);
    if (!write_png(perceived, p.width, p.height, p.rgb.data(), &error) ||
        !write_png(raw, r.width, r.height, r.rgb.data(), &error)) {
      fprintf(stderr, "vgapc: screenshot not written: %s\n", error.c_str());
      note_in_title("screenshot not written: " + error);
      return;
    }
    std::string said = absolute_name(perceived) + ", " + absolute_name(raw);
    fprintf(stderr, "vgapc: screenshot %s\n", said.c_str());
    note_in_title("screenshot " + said);
    return;
  }
  fprintf(stderr, "vgapc: screenshot not written: numbers used up\n");
  note_in_title("screenshot not written: numbers used up");
}

void LiveFrontEnd::note_in_title(const std::string& note) {
  title_note_ = note + " - vgapc";
  title_note_until_ = std::chrono::steady_clock::now() + kTitleNoteFor;
  title_due_ = 0;
}

std::string LiveFrontEnd::title_for(emu::Machine& m,
                                    const emu::Frame& f) const {
  char mode[64];
  uint8_t bios_mode = m.read8(kBiosVideoMode);
  if (f.graphics)
    snprintf(mode, sizeof mode, "mode %02Xh %dx%d", bios_mode, f.width,
             f.height);
  else
    snprintf(mode, sizeof mode, "mode %02Xh text", bios_mode);
  std::string t = program_ + " - " + mode + pace_report();
  t += raw_view_ ? " - raw frames" : " - perceived";
  t += std::string(" (") + kSpeedKeyName + " fast-forward, " + kViewKeyName +
       " view, " + kScreenshotKeyName + " screenshot) - vgapc";
  return t;
}

void LiveFrontEnd::update_title(emu::Machine& m, const emu::Frame& f) {
  // A note stays for its wall time, however fast virtual time runs.
  bool noting = !title_note_.empty() &&
                std::chrono::steady_clock::now() < title_note_until_;
  if (!noting) title_note_.clear();
  if (m.now() < title_due_ && !noting) return;
  title_due_ = m.now() + kTitleEvery;
  std::string t = noting ? title_note_ : title_for(m, f);
  if (t != title_) {
    title_ = t;
    window_->set_title(t);
  }
}

void LiveFrontEnd::finish() {
  window_.reset();
  terminal_.restore();
}

}  // namespace vgapc
