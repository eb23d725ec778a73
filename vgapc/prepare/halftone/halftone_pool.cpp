// The halftoning's passes spread over threads kept for the job.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "vgapc/prepare/halftone/halftone_work.h"

namespace vgapc {

// Splits a count of rows into one band per thread, the caller taking the first. A call to rows()
// posts the job under the lock and raises generation. Each worker then runs its band and lowers
// running, and the caller waits for zero.
struct RowPool::Shared {
  std::mutex lock;
  std::condition_variable start, finished;
  std::vector<std::thread> threads;
  const std::function<void(int, int)>* fn = nullptr;
  int rows = 0;
  int count = 1;
  unsigned generation = 0;
  int running = 0;
  bool stop = false;

  void work(int t) {
    unsigned seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> l(lock);
      // Comparing generations keeps a worker from repeating a job it has done or acting on a
      // spurious wakeup.
      start.wait(l, [&] { return stop || generation != seen; });
      if (stop) return;
      seen = generation;
      const std::function<void(int, int)>* f = fn;
      int n = rows;
      l.unlock();
      (*f)(n * t / count, n * (t + 1) / count);
      l.lock();
      if (--running == 0) finished.notify_one();
    }
  }
};

RowPool::RowPool(int threads) : s_(new Shared) {
  s_->count = threads < 1 ? 1 : threads;
  for (int t = 1; t < s_->count; t++)
    s_->threads.emplace_back([this, t] { s_->work(t); });
}

RowPool::~RowPool() {
  {
    std::lock_guard<std::mutex> l(s_->lock);
    // Set under the lock, so that a worker about to sleep can't miss the wakeup.
    s_->stop = true;
  }
  s_->start.notify_all();
  for (std::thread& t : s_->threads) t.join();
}

void RowPool::rows(int rows, const std::function<void(int, int)>& fn) {
  Shared& s = *s_;
  // With 4 threads, 7 rows stay on the caller, while 10 split at 2, 5 and 7.
  if (s.count == 1 || rows < 2 * s.count) {
    fn(0, rows);
    return;
  }
  {
    std::lock_guard<std::mutex> l(s.lock);
    s.fn = &fn;
    s.rows = rows;
    s.running = s.count - 1;
    s.generation++;
  }
  s.start.notify_all();
  fn(0, rows / s.count);
  std::unique_lock<std::mutex> l(s.lock);
  s.finished.wait(l, [&] { return s.running == 0; });
}

}  // namespace vgapc
