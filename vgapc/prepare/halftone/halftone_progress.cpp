/*
 * Runs halftoning with a percentage rewritten in place on standard error, and picks how many
 * threads it may use.
 */
#include "vgapc/prepare/halftone/halftone_progress.h"

#include <sched.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vgapc {

int halftone_threads() {
  // The cores this process may run on (taskset narrows them), at most 8.
  int n = (int)std::thread::hardware_concurrency();
#ifdef CPU_COUNT
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
#endif
  // hardware_concurrency gives 0 when it cannot tell, and that becomes one thread.
  return n < 1 ? 1 : n > 8 ? 8 : n;
}

void halftone_showing_progress(Viewer v, const Picture& fitted,
                               const HalftoneOptions& o, Picture* file) {
  typedef std::chrono::steady_clock Clock;
  Clock::time_point start = Clock::now();
  bool terminal = isatty(STDERR_FILENO);
  bool shown = false;
  halftone(v, fitted, o, file, [&](double done) {
    if (!terminal || done >= 1) return true;
    // The clock matters only until the first percentage is out.
    if (!shown && Clock::now() - start < std::chrono::milliseconds(500))
      return true;
    shown = true;
    fprintf(stderr, "\rhalftoning (%s): %3d %%", halftone_name(o.method),
            (int)(done * 100));
    fflush(stderr);
    return true;
  });
  // Clears the percentage, so that the next output starts on an empty line.
  if (shown) fprintf(stderr, "\r\033[K");
}

}  // namespace vgapc
