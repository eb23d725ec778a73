// --frames DIR: every graphics frame as it is shown, as DIR/frame_NNNNN.png.
#ifndef VGAPC_PICTURE_FRAME_FILES_H
#define VGAPC_PICTURE_FRAME_FILES_H

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emu/frame.h"
#include "vgapc/paths/output_file.h"

namespace vgapc {

// Before the run: makes `dir` when it is missing (its parent must exist, as
// a --png file's directory must). A directory that holds frames of an
// earlier run is refused, so that two runs never mix, unless `force`: then
// those frames are removed. False with the refusal; no frame may be one of
// `inputs`.
bool ready_frames_dir(const std::string& dir, bool force,
                      const std::vector<std::string>& inputs, Refusal* r);

// Writes the frames; stops at the first failure and keeps its reason for
// the end of the run. The PNG files are encoded on threads of their own, a
// few frames behind the run, and written on the caller's thread in the
// order the frames were shown, so that the files and their names are those
// that one frame after another would give.
class FrameFiles {
 public:
  // `inputs` are the files the program reads, which no frame replaces.
  FrameFiles(const std::string& dir, const std::vector<std::string>* inputs)
      : dir_(dir), inputs_(inputs) {}
  FrameFiles(const FrameFiles&) = delete;
  FrameFiles& operator=(const FrameFiles&) = delete;
  ~FrameFiles();  // what is not yet written is dropped

  void frame_shown(const emu::Frame& f);
  // Writes the frames still on their way; no frame is taken after it.
  void finish();

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  struct Slot {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // DAC values, then 8-bit RGB in place
    std::vector<uint8_t> png;
    bool encoded = false;
    bool ok = false;    // encoded without a failure
    std::string error;  // the failure's reason
  };

  void start();
  static void encode(Slot* s);
  void encode_frames();  // each encoding thread
  // Writes frames in order: those before frame `needed` however long their
  // encoding takes, then those already encoded.
  void write_encoded(uint64_t needed);
  void fail(const std::string& error);
  void stop();

  std::string dir_;
  const std::vector<std::string>* inputs_;
  bool failed_ = false;
  std::string error_;

  // Frame n goes through slot n % slots_.size(). Frames before written_
  // are in their files, those from taken_ on wait for a thread, and
  // queued_ is the next frame shown.
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  uint64_t written_ = 0, taken_ = 0, queued_ = 0;
  bool started_ = false, stopping_ = false, finished_ = false;
};

}  // namespace vgapc

#endif
