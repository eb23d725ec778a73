#include "vgapc/picture/frame_files.h"

#include <dirent.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "vgapc/picture/blend.h"
#include "vgapc/picture/png_writer.h"

namespace vgapc {

namespace {

// frame_ and digits and .png: a name that --frames writes.
bool frame_name(const char* name) {
  if (strncmp(name, "frame_", 6) != 0) return false;
  const char* p = name + 6;
  const char* digits = p;
  while (*p >= '0' && *p <= '9') p++;
  return p > digits && strcmp(p, ".png") == 0;
}

bool refuse(Refusal* r, int code, const std::string& words) {
  r->exit_code = code;
  r->words = words;
  return false;
}

}  // namespace

bool ready_frames_dir(const std::string& dir, bool force,
                      const std::vector<std::string>& inputs, Refusal* r) {
  const std::string cannot = "cannot write frames into " + dir + ": ";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) {
    // Only the directory itself is made, as a --png file is in a directory
    // that exists.
    if (mkdir(dir.c_str(), 0777) == 0) return true;
    if (errno != ENOENT)
      return refuse(r, kExitOutputFailed, cannot + strerror(errno));
    std::string parent =
        dir_name(dir.substr(0, dir.find_last_not_of('/') + 1));
    return refuse(r, kExitOutputFailed,
                  cannot + "the directory " + parent + " does not exist");
  }
  if (!S_ISDIR(st.st_mode))
    return refuse(r, kExitOutputNotRegular, cannot + "it is not a directory");
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return refuse(r, kExitOutputFailed, cannot + "it is not writable");
  std::vector<std::string> earlier;
  if (DIR* d = opendir(dir.c_str())) {
    while (struct dirent* e = readdir(d))
      if (frame_name(e->d_name)) earlier.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  if (earlier.empty()) return true;
  for (const std::string& f : earlier) {
    Refusal is_input;
    if (!output_allowed(f, inputs, &is_input) &&
        is_input.exit_code == kExitOutputIsInput)
      return refuse(r, kExitOutputIsInput, is_input.words);
  }
  if (!force)
    return refuse(r, kExitOutputEarlierFrames,
                  dir + " holds " + std::to_string(earlier.size()) +
                      " frames of an earlier run (frame_NNNNN.png), which "
                      "this run's would mix with: choose another directory, "
                      "or add --force to remove them first");
  for (const std::string& f : earlier)
    if (unlink(f.c_str()) != 0 && errno != ENOENT)
      return refuse(r, kExitOutputFailed,
                    "cannot remove " + f + ": " + strerror(errno));
  return true;
}

FrameFiles::~FrameFiles() { stop(); }

void FrameFiles::start() {
  // Encoding a frame takes many times as long as the run takes to show
  // one, so the run's thread mostly waits for them: a thread a core, but
  // no more than a few, which keep up without taking the whole machine.
  unsigned cores = std::thread::hardware_concurrency();
  size_t threads = cores < 1 ? 1 : cores > 4 ? 4 : cores;
  slots_.resize(threads + 2);
  // The signals that end a run stay with this thread, which writes the
  // files and so removes a temporary before it ends.
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &old);
  try {
    for (size_t i = 0; i < threads; i++)
      threads_.emplace_back([this] { encode_frames(); });
  } catch (const std::system_error&) {
    // Fewer threads, or none: then each frame is encoded when it is shown.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  started_ = true;
}

void FrameFiles::encode(Slot* s) {
  dac_to_8bit_in_place(s->pixels.data(), s->pixels.size());
  s->ok = encode_png(s->width, s->height, s->pixels.data(), &s->png,
                     &s->error);
}

void FrameFiles::encode_frames() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || taken_ < queued_; });
    if (stopping_) return;
    Slot& s = slots_[taken_++ % slots_.size()];
    lock.unlock();
    encode(&s);
    lock.lock();
    s.encoded = true;
    done_.notify_all();
  }
}

void FrameFiles::write_encoded(uint64_t needed) {
  while (!failed_ && written_ < queued_) {
    Slot& s = slots_[written_ % slots_.size()];
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!s.encoded && written_ >= needed) return;
      done_.wait(lock, [&s] { return s.encoded; });
    }
    char name[32];
    snprintf(name, sizeof name, "/frame_%05llu.png",
             (unsigned long long)written_);
    std::string error;
    if (!s.ok) {
      fail("cannot write " + dir_ + name + ": " + s.error);
      return;
    }
    if (!write_bytes(dir_ + name, s.png, &error, *inputs_)) {
      fail(error);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    s.encoded = false;
    written_++;
  }
}

void FrameFiles::frame_shown(const emu::Frame& f) {
  if (!f.graphics || failed_ || finished_) return;
  if (f.rgb.size() != (size_t)f.width * f.height * 3) return;
  if (!started_) start();
  // The slot of the frame shown as many frames ago as there are slots is
  // the one this frame takes.
  uint64_t behind = slots_.size() - 1;
  write_encoded(queued_ > behind ? queued_ - behind : 0);
  if (failed_) return;
  Slot& s = slots_[queued_ % slots_.size()];
  s.width = f.width;
  s.height = f.height;
  s.pixels.assign(f.rgb.begin(), f.rgb.end());
  if (threads_.empty()) {
    encode(&s);
    s.encoded = true;
    taken_++;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  queued_++;
  work_.notify_one();
}

void FrameFiles::finish() {
  write_encoded(queued_);
  finished_ = true;
  stop();
}

void FrameFiles::fail(const std::string& error) {
  failed_ = true;
  error_ = error;
  stop();
}

void FrameFiles::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace vgapc
