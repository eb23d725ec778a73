// The files vgapc writes (prepared pictures, PNG pictures, the report's
// sheet and figures, frames, screenshots): where one may go, and the write
// itself, atomic and cleaned up on a failure or a signal.
//
// An output is never the input, never anything but a regular file, and
// never a read-only file. A symbolic link is written through to the file
// it leads to, as cp does, and stays a link. The new contents go to a
// temporary beside that file and are renamed over it once complete, so that
// a failure, or SIGINT, SIGTERM or SIGHUP during the write, leaves the
// earlier file as it was and no temporary behind. (SIGKILL cannot be
// caught: after one, a `.vgapc-*` temporary may remain.)
#ifndef VGAPC_PATHS_OUTPUT_FILE_H
#define VGAPC_PATHS_OUTPUT_FILE_H

#include <stdio.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace vgapc {

// Exit codes of an output refused before any work; 1 stays for a write
// that fails.
constexpr int kExitOutputIsInput = 65;
constexpr int kExitOutputNotRegular = 66;
constexpr int kExitOutputReadOnly = 67;
constexpr int kExitOutputOtherFormat = 68;  // prepare, without --force
constexpr int kExitOutputEarlierFrames = 69;  // --frames, without --force
constexpr int kExitOutputFailed = 1;

// Why an output may not be written: an exit code and one line.
struct Refusal {
  int exit_code = 0;
  std::string words;
};

// The directory that holds `path`: "." for a bare name, "/" for a name in
// the root.
std::string dir_name(const std::string& path);

// The path that writing `path` changes: through any symbolic links to the
// file they lead to (which need not exist yet).
std::string write_target(const std::string& path);

// Whether `path` may be written: false with the refusal when it leads to
// one of `inputs` (the same file, however named), to something that is not
// a regular file, to a read-only file, or into a directory that does not
// exist.
bool output_allowed(const std::string& path,
                    const std::vector<std::string>& inputs, Refusal* r);

// When `path` ends in the extension of another picture format (.png, .jpg,
// .jpeg, .gif, .webp, .tif, .tiff, .bmp, in any case): true, with the
// extension and the name with ".tga" (".TGA" after an upper-case one) in
// its place.
bool other_picture_extension(const std::string& path, std::string* ext,
                             std::string* tga_name);

// One file being written.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary unless committed

  // Checks `path` as output_allowed does and opens the temporary.
  bool open(const std::string& path, const std::vector<std::string>& inputs,
            std::string* error);
  FILE* file() const { return file_; }
  // The temporary, to read what was written before it is committed.
  const std::string& temp_path() const { return temp_; }

  // Ends the writing: everything on the disk, the file closed.
  bool close(std::string* error);
  // Closes if need be and puts the file in place.
  bool commit(std::string* error);

 private:
  void discard();

  std::string path_, target_, temp_;
  FILE* file_ = nullptr;
  bool replaces_ = false;  // a file is there already
  int slot_ = -1;          // in the list a signal handler removes
};

}  // namespace vgapc

#endif
