// --frames DIR: every graphics frame as it is shown, as DIR/frame_NNNNN.png.
#ifndef VGAPC_PICTURE_FRAME_FILES_H
#define VGAPC_PICTURE_FRAME_FILES_H

#include <stdint.h>

#include <string>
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
// the end of the run.
class FrameFiles {
 public:
  // `inputs` are the files the program reads, which no frame replaces.
  FrameFiles(const std::string& dir, const std::vector<std::string>* inputs)
      : dir_(dir), inputs_(inputs) {}

  void frame_shown(const emu::Frame& f);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  const std::vector<std::string>* inputs_;
  uint64_t written_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace vgapc

#endif
