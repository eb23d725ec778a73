// Holds the virtual clock to the wall clock for a person who watches.
//
// The emulator runs as fast as it can; at every finished frame the front end
// asks the pacer to wait until that frame is due on the wall clock. A frame
// that comes later than one frame period after it was due is late: the host
// cannot keep pace, and the front end drops it from the window. When the run
// falls far behind, the pacer starts counting afresh from the late frame, so
// that it does not race for ever to catch up with time lost once.
//
// Fast-forward: at a speed factor above 1 a virtual second takes 1/factor of
// a wall second; at unlimited speed nothing waits, and a picture is due for
// the window at the host's refresh rate only. Virtual time is the same at
// any speed, so a run gives the same frames whatever the pace.
#ifndef VGAPC_LIVE_PACER_H
#define VGAPC_LIVE_PACER_H

#include <stdint.h>
#include <chrono>
#include <string>

#include "emu/clock.h"

namespace vgapc {

// A speed factor that stands for "as fast as the host can".
constexpr double kUnlimitedSpeed = 0;

class Pacer {
 public:
  typedef std::chrono::steady_clock Clock;

  // Virtual time `start` is now on the wall clock; frames come every
  // `period` of virtual time (used to judge lateness).
  void start(emu::Time start, emu::Time period);

  // Virtual seconds a wall second (1: real time), or kUnlimitedSpeed. The
  // count starts afresh from `now`, so the pace changes without a jump, and
  // so does the frame rate, which then tells the new pace only.
  void set_speed(double factor, emu::Time now);
  double speed() const { return speed_; }
  bool unlimited() const { return speed_ == kUnlimitedSpeed; }

  // Frame finished at virtual time `t`: sleeps until it is due. Returns false
  // if it is late (counted in dropped()); at unlimited speed, true when a
  // picture is due for the window (about the host's refresh rate).
  bool frame_due(emu::Time t);

  // How to wait until a wall time; by default the thread sleeps. The web
  // page hands control back to the browser instead.
  typedef void (*SleepUntil)(Clock::time_point until);
  void set_sleep(SleepUntil sleep) { sleep_ = sleep; }

  // Frames finished per wall second over about the last second; 0 until a
  // second has passed at the pace.
  double frame_rate() const { return rate_; }
  uint64_t dropped() const { return dropped_; }

  // A frame is late once it is more than a frame period behind, or more
  // than `slack` if that is longer: a front end that shows pictures at its
  // own refresh rate or wakes on a coarse timer still shows a frame that
  // is behind by less on time.
  void set_late_after(std::chrono::nanoseconds slack) { late_after_ = slack; }

  // For tests: the wall time of virtual time t, and the clock to sleep on.
  Clock::time_point wall_time(emu::Time t) const;

 private:
  void count_frame(Clock::time_point now);

  SleepUntil sleep_ = nullptr;
  Clock::time_point wall_start_;
  emu::Time virt_start_ = 0;
  emu::Time period_ = 0;
  double speed_ = 1;
  uint64_t dropped_ = 0;
  std::chrono::nanoseconds late_after_{0};
  Clock::time_point picture_due_;  // at unlimited speed
  // Frame rate: frames counted since rate_from_.
  Clock::time_point rate_from_;
  uint64_t rate_frames_ = 0;
  double rate_ = 0;
};

// Falls behind by more than this and the pacer starts afresh.
constexpr emu::Time kPacerSlack = 250 * emu::kMillisecond;
// How often a picture is shown at unlimited speed: a usual monitor's rate.
constexpr int kPicturesPerSecond = 60;

// How a title names the pace: " - fast-forward" at unlimited speed,
// " - 2.5x speed" at a factor, nothing at real time.
std::string pace_words(const Pacer& pacer);

// "1", "2.5", "max": a speed factor for --speed; false if it is none.
bool parse_speed(const char* text, double* factor);

}  // namespace vgapc

#endif
