#include "web/run.h"

#include <ctype.h>
#include <emscripten.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>

#include "vgapc/run/error_words.h"
#include "vgapc/run/form_check.h"
#include "web/keys.h"

extern "C" {
void web_show(const uint8_t* rgba, int width, int height);
void web_views(const uint8_t* perceived, int pw, int ph, const uint8_t* raw,
               int rw, int rh);
void web_title(const char* text);
void web_text(const char* text);
void web_note(const char* text);
int web_next_key(char* name, int size);
int web_requests();
double web_speed();
void web_next_paint();
}

namespace web {

namespace {

constexpr int kExitTimeLimit = 124;  // as vgapc's
constexpr int kExitBadAddress = 126;
// The BIOS data area's video mode byte (0040:0049).
constexpr uint32_t kBiosVideoMode = 0x449;
constexpr emu::Time kTitleEvery = emu::kSecond / 2;
// A run that cannot keep pace still gives the browser its turn this often,
// so that the page draws and takes keys.
constexpr double kYieldEveryMs = 50;
// At unlimited speed the pacer never waits: the run works this long after
// each paint of the browser's, then hands it the latest picture and goes
// on at its next paint, which leaves the browser the rest of the refresh
// period to paint and take keys.
constexpr double kSliceMs = 10;
// The browser's timers fire 4 ms late and more once they follow each
// other, so a shorter wait is not taken: the run goes on a little ahead of
// the wall clock instead of falling behind it at a fast pace.
constexpr double kShortestSleepMs = 8;
// The canvas shows at most a picture a paint, and the run gives the
// browser its turn every kYieldEveryMs: a frame later than that is one the
// page could not show at the pace asked.
constexpr auto kLateAfter = std::chrono::milliseconds(60);

// When the run last gave the browser its turn (emscripten_get_now, ms).
double last_yield_ms = 0;

// The browser runs meanwhile: Asyncify unwinds the run's stack into
// emscripten_sleep and rewinds it when the timer fires.
void yield_for(double ms) {
  emscripten_sleep(ms > 0 ? (unsigned)(ms + 0.5) : 0);
  last_yield_ms = emscripten_get_now();
}

// Until the browser's next paint (requestAnimationFrame), with Asyncify as
// emscripten_sleep.
void yield_for_paint() {
  web_next_paint();
  last_yield_ms = emscripten_get_now();
}

// The pacer's wait.
void sleep_until(vgapc::Pacer::Clock::time_point t) {
  double ms = std::chrono::duration<double, std::milli>(
                  t - vgapc::Pacer::Clock::now())
                  .count();
  if (ms >= kShortestSleepMs) yield_for(ms);
}

std::vector<uint8_t> to_rgba(const vgapc::Picture& p) {
  std::vector<uint8_t> out((size_t)p.width * p.height * 4);
  for (size_t i = 0, j = 0; j < out.size(); i += 3, j += 4) {
    out[j] = p.rgb[i];
    out[j + 1] = p.rgb[i + 1];
    out[j + 2] = p.rgb[i + 2];
    out[j + 3] = 255;
  }
  return out;
}

}  // namespace

PageRun::PageRun(const vgapc::Program& program, const vgapc::Font& font)
    : program_(program), font_(font) {}

double PageRun::virtual_seconds() const {
  return (double)(m_.now() - start_) / (double)emu::kSecond;
}

int PageRun::run(const std::string& tail, const std::vector<std::string>& args,
                 std::string* why) {
  m_.dos.set_root(kDriveC);
  m_.dos.set_current(kDriveC);
  // The names the check before the run gives are those on the command line.
  chdir(kDriveC);
  m_.power_on();
  std::string form = vgapc::form_check(program_.name, m_.dos, tail, args, args);
  web_note(form.c_str());
  // A person types: keys come as they are struck, none by themselves.
  m_.keys.set_live(true);
  // Frames get pixels only when the page draws them.
  m_.vga.set_pixels(emu::Pixels::kOnDemand);
  m_.vga.set_frame_sink([this](const emu::Frame& f) { frame_shown(f); });
  m_.mirror.set_sink([](const std::string& text) { web_text(text.c_str()); });
  m_.on_key_consumed = [this] {
    perceived_.key_consumed(m_.vga.graphics_mode());
  };
  perceived_.keep_frames();

  double rate = m_.vga.frame_rate();
  pacer_.set_sleep(sleep_until);
  pacer_.set_late_after(kLateAfter);
  pacer_.start(m_.now(), rate > 1 ? (emu::Time)(emu::kSecond / rate)
                                  : emu::kSecond / 70);
  pacer_.set_speed(web_speed(), m_.now());
  start_ = m_.now();
  last_yield_ms = emscripten_get_now();
  program_.reset();
  emu::RunResult r = emu::run_program(m_, program_.entry, tail.c_str());
  ended_ = true;

  // The last text screen stays on the canvas, and in the views to save.
  if (!m_.vga.graphics_mode()) {
    emu::Frame text;
    draw(text);
  }
  switch (r.stop) {
    case emu::Stop::kExit:
      if (int n = program_.run_time_error()) {
        std::string shown = program_.name;
        for (char& c : shown) c = (char)toupper((unsigned char)c);
        web_note(vgapc::run_time_error_line(shown, n).c_str());
      }
      return r.exit_code;
    case emu::Stop::kKeyStarved:  // keys are live: never happens
      return r.exit_code;
    case emu::Stop::kTimeLimit:  // no limit is set: never happens
      *why = "stopped: the program ran past its time limit";
      return kExitTimeLimit;
    case emu::Stop::kBadAddress:
      *why = "stopped: the program passed control to an address where no "
             "code lives";
      return kExitBadAddress;
  }
  return r.exit_code;
}

void PageRun::frame_shown(const emu::Frame& f) {
  perceived_.frame_shown(f);
  bool on_time = pacer_.frame_due(m_.now());
  double worked_ms = emscripten_get_now() - last_yield_ms;
  bool unlimited = pacer_.unlimited();
  // At unlimited speed a picture is due when the slice is over.
  if (unlimited) on_time = worked_ms >= kSliceMs;
  else if (worked_ms > kYieldEveryMs) yield_for(0);

  int requests = web_requests();
  take_keys();
  if (requests & kRequestToggleView) {
    raw_view_ = !raw_view_;
    title_due_ = 0;
  }
  if (requests & kRequestSpeed) {
    pacer_.set_speed(web_speed(), m_.now());
    title_due_ = 0;
  }
  // A late frame is not drawn: drawing it would only make the next late.
  bool drawn = on_time || (requests & kRequestViews);
  if (drawn) draw(f);
  if (requests & kRequestViews) hand_views();
  if (drawn || !unlimited) update_title(f);
  if (unlimited && on_time) yield_for_paint();
}

void PageRun::take_keys() {
  char name[64];
  int flags;
  while ((flags = web_next_key(name, sizeof name)) >= 0) {
    emu::Key k;
    if (!page_key(name, flags & 1, &k)) continue;
    // It waits for room in the BIOS buffer, so a paste arrives whole.
    m_.keys.type(m_, k);
  }
}

void PageRun::draw(const emu::Frame& f) {
  views_.draw(m_.vga, font_, f);
  show(raw_view_ ? views_.raw() : views_.perceived());
}

void PageRun::show(const vgapc::Picture& p) {
  if (p.rgb.empty()) return;
  rgba_ = to_rgba(p);
  web_show(rgba_.data(), p.width, p.height);
}

void PageRun::hand_views() {
  vgapc::Picture p = views_.perceived(), r = views_.raw(), older;
  // After the end the monitor shows the text screen; what is saved then is
  // the picture that was looked at.
  if (ended_ && !perceived_.frames(&older, &r)) r = vgapc::Picture();
  if (ended_ && !perceived_.picture(&p)) p = vgapc::Picture();
  std::vector<uint8_t> p_rgba = to_rgba(p), r_rgba = to_rgba(r);
  web_views(p_rgba.data(), p.width, p.height, r_rgba.data(), r.width,
            r.height);
}

void PageRun::update_title(const emu::Frame& f) {
  if (m_.now() < title_due_) return;
  title_due_ = m_.now() + kTitleEvery;
  std::string name = program_.name;
  for (char& c : name) c = (char)toupper((unsigned char)c);
  char line[160];
  uint8_t mode = m_.read8(kBiosVideoMode);
  int n = f.graphics ? snprintf(line, sizeof line, "%s - mode %02Xh %dx%d",
                                name.c_str(), mode, f.width, f.height)
                     : snprintf(line, sizeof line, "%s - mode %02Xh text",
                                name.c_str(), mode);
  // The rate is known once a second of frames has been counted.
  if (pacer_.frame_rate() > 0)
    n += snprintf(line + n, sizeof line - n, " - %.1f frames/s",
                  pacer_.frame_rate());
  std::string pace = vgapc::pace_words(pacer_);
  n += snprintf(line + n, sizeof line - n, "%s", pace.c_str());
  if (pacer_.dropped())
    n += snprintf(line + n, sizeof line - n, " - %llu dropped",
                  (unsigned long long)pacer_.dropped());
  snprintf(line + n, sizeof line - n, " - %s",
           raw_view_ ? "raw frames" : "perceived");
  if (line != title_) {
    title_ = line;
    web_title(line);
  }
}

}  // namespace web
