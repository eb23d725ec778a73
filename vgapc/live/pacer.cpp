#include "vgapc/live/pacer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <thread>

namespace vgapc {

namespace {
// The largest factor taken: beyond it the pacer could not tell the times
// of frames apart, and the host is the limit long before.
constexpr double kMaxFactor = 1e6;

std::chrono::nanoseconds wall_span(emu::Time virt, double speed) {
  double ns = (double)virt / (double)(emu::kSecond / 1000000000) / speed;
  return std::chrono::nanoseconds((int64_t)ns);
}
}  // namespace

void Pacer::start(emu::Time start, emu::Time period) {
  wall_start_ = Clock::now();
  virt_start_ = start;
  period_ = period;
  rate_from_ = wall_start_;
  rate_frames_ = 0;
  picture_due_ = wall_start_;
}

void Pacer::set_speed(double factor, emu::Time now) {
  speed_ = factor;
  wall_start_ = Clock::now();
  virt_start_ = now;
  picture_due_ = wall_start_;
  rate_from_ = wall_start_;
  rate_frames_ = 0;
  rate_ = 0;
}

Pacer::Clock::time_point Pacer::wall_time(emu::Time t) const {
  emu::Time since = t > virt_start_ ? t - virt_start_ : 0;
  if (unlimited()) return wall_start_;
  if (speed_ == 1) {
    // Picoseconds to nanoseconds exactly, for any run length.
    return wall_start_ + std::chrono::nanoseconds(
                             (int64_t)(since / (emu::kSecond / 1000000000)));
  }
  return wall_start_ + wall_span(since, speed_);
}

void Pacer::count_frame(Clock::time_point now) {
  rate_frames_++;
  double span = std::chrono::duration<double>(now - rate_from_).count();
  if (span >= 1.0) {
    rate_ = rate_frames_ / span;
    rate_from_ = now;
    rate_frames_ = 0;
  }
}

bool Pacer::frame_due(emu::Time t) {
  Clock::time_point now = Clock::now();
  if (unlimited()) {
    count_frame(now);
    if (now < picture_due_) return false;
    picture_due_ = now + std::chrono::microseconds(1000000 / kPicturesPerSecond);
    return true;
  }
  Clock::time_point due = wall_time(t);
  bool on_time = true;
  if (now < due) {
    if (sleep_)
      sleep_(due);
    else
      std::this_thread::sleep_until(due);
    now = due;
  } else if (now - due > std::max<Clock::duration>(wall_span(period_, speed_),
                                                   late_after_)) {
    on_time = false;
    dropped_++;
    if (now - due > wall_span(kPacerSlack, speed_)) {
      wall_start_ = now;
      virt_start_ = t;
    }
  }
  count_frame(now);
  return on_time;
}

std::string pace_words(const Pacer& pacer) {
  if (pacer.unlimited()) return " - fast-forward";
  if (pacer.speed() == 1) return "";
  char speed[64];
  snprintf(speed, sizeof speed, " - %gx speed", pacer.speed());
  return speed;
}

bool parse_speed(const char* text, double* factor) {
  if (strcmp(text, "max") == 0) {
    *factor = kUnlimitedSpeed;
    return true;
  }
  // Digits with at most one point: no sign, exponent, "inf" or "nan".
  bool digit = false, point = false;
  for (const char* p = text; *p; p++) {
    if (*p >= '0' && *p <= '9') digit = true;
    else if (*p == '.' && !point) point = true;
    else return false;
  }
  if (!digit) return false;
  double v = strtod(text, nullptr);
  if (!(v > 0) || v > kMaxFactor) return false;
  *factor = v;
  return true;
}

}  // namespace vgapc
