#include "vgapc/picture/frame_files.h"

#include <dirent.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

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
    std::string parent = dir.substr(0, dir.find_last_not_of('/') + 1);
    size_t slash = parent.rfind('/');
    if (slash == std::string::npos)
      parent = ".";
    else
      parent.resize(slash == 0 ? 1 : slash);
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

void FrameFiles::frame_shown(const emu::Frame& f) {
  if (!f.graphics || failed_) return;
  if (f.rgb.size() != (size_t)f.width * f.height * 3) return;
  char name[32];
  snprintf(name, sizeof name, "/frame_%05llu.png",
           (unsigned long long)written_);
  std::vector<uint8_t> rgb = frame_rgb8(f);
  if (!write_png(dir_ + name, f.width, f.height, rgb.data(), &error_,
                 *inputs_)) {
    failed_ = true;
    return;
  }
  written_++;
}

}  // namespace vgapc
