#include "vgapc/paths/output_file.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vgapc {

namespace {

// --- Temporaries that a signal handler removes ---

constexpr int kSlots = 4;  // outputs open at once
char g_temp[kSlots][PATH_MAX];
volatile sig_atomic_t g_used[kSlots];
volatile sig_atomic_t g_interrupted = 0;
int g_open = 0;

// The signals that a person or a session sends to stop a program.
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_old[kSignalCount];
bool g_installed[kSignalCount];

// The thread that writes; the image library's threads pass a signal on to
// it, since only it holds the signals back while it changes the list.
pthread_t g_writer;

void on_signal(int sig) {
  int saved = errno;
#ifndef __EMSCRIPTEN__  // the browser build has one thread
  if (!pthread_equal(pthread_self(), g_writer)) {
    pthread_kill(g_writer, sig);
    errno = saved;
    return;
  }
#endif
  for (int i = 0; i < kSlots; i++)
    if (g_used[i]) {
      unlink(g_temp[i]);
      g_used[i] = 0;
    }
  g_interrupted = 1;
  // Then what would have happened without us: by default the end of the
  // process, which its parent sees as this signal.
  for (int k = 0; k < kSignalCount; k++)
    if (kSignals[k] == sig && g_installed[k])
      sigaction(sig, &g_old[k], nullptr);
  raise(sig);
  errno = saved;
}

// The handlers are in place while a temporary exists; the changes to the
// list are made with these signals blocked.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void first_opened() {
  g_interrupted = 0;
  g_writer = pthread_self();
  for (int k = 0; k < kSignalCount; k++) {
    sigaction(kSignals[k], nullptr, &g_old[k]);
    // A signal the parent has us ignore (nohup) stays ignored.
    g_installed[k] = g_old[k].sa_handler != SIG_IGN;
    if (!g_installed[k]) continue;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    sigaction(kSignals[k], &sa, nullptr);
  }
}

void last_closed() {
  for (int k = 0; k < kSignalCount; k++)
    if (g_installed[k]) sigaction(kSignals[k], &g_old[k], nullptr);
}

// --- Paths ---

// The directory part of `path` with its final slash; "" for a bare name.
std::string dir_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

const char* kind_of(mode_t m) {
  if (S_ISDIR(m)) return "a directory";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  if (S_ISFIFO(m)) return "a named pipe";
  if (S_ISSOCK(m)) return "a socket";
  return "not a regular file";
}

bool refuse(Refusal* r, int code, const std::string& words) {
  r->exit_code = code;
  r->words = words;
  return false;
}

}  // namespace

std::string dir_name(const std::string& path) {
  std::string d = dir_part(path);
  if (d.empty()) return ".";
  return d.size() > 1 ? d.substr(0, d.size() - 1) : d;
}

std::string write_target(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string link(buf, (size_t)n);
    p = link[0] == '/' ? link : dir_part(p) + link;
  }
  return p;
}

bool output_allowed(const std::string& path,
                    const std::vector<std::string>& inputs, Refusal* r) {
  const std::string cannot = "cannot write " + path + ": ";
  if (!path.empty() && path.back() == '/')
    return refuse(r, kExitOutputNotRegular,
                  cannot + "the name ends in /, as a directory's does");
  std::string target = write_target(path);
  // Through a link, the words name where it leads.
  std::string it = target == path ? "it is " : "it leads to " + target + ", ";
  std::string dir = dir_name(target);
  struct stat ds;
  if (stat(dir.c_str(), &ds) != 0)
    return refuse(r, kExitOutputFailed,
                  cannot + (errno == ENOENT
                                ? "the directory " + dir + " does not exist"
                                : dir + ": " + strerror(errno)));
  if (!S_ISDIR(ds.st_mode))
    return refuse(r, kExitOutputFailed, cannot + dir + " is not a directory");
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    for (const std::string& in : inputs) {
      struct stat is;
      if (stat(in.c_str(), &is) == 0 && is.st_dev == st.st_dev &&
          is.st_ino == st.st_ino)
        return refuse(r, kExitOutputIsInput,
                      path + " is the input" +
                          (in == path ? "" : " " + in + " under another name") +
                          ": writing the output there would destroy it");
    }
    if (!S_ISREG(st.st_mode)) {
      std::string kind = kind_of(st.st_mode);
      if (kind != "not a regular file") kind += ", not a regular file";
      return refuse(r, kExitOutputNotRegular, cannot + it + kind);
    }
    // Also for root, who may write anything: a file without a write bit
    // was made read-only on purpose.
    bool writable = access(target.c_str(), W_OK) == 0;
    if (!writable && errno == EROFS)
      return refuse(r, kExitOutputReadOnly,
                    cannot + it + "on a read-only file system");
    if (!writable || (st.st_mode & 0222) == 0)
      return refuse(r, kExitOutputReadOnly,
                    cannot + (target == path ? "it is read-only"
                                             : it + "a read-only file"));
  } else if (errno != ENOENT) {
    return refuse(r, kExitOutputFailed, cannot + strerror(errno));
  }
  // The temporary is made in the directory and renamed there.
  if (access(dir.c_str(), W_OK | X_OK) != 0)
    return refuse(r, kExitOutputFailed,
                  cannot + "the directory " + dir +
                      (errno == EROFS ? " is on a read-only file system"
                                      : " is not writable"));
  return true;
}

bool other_picture_extension(const std::string& path, std::string* ext,
                             std::string* tga_name) {
  static const char* const kOthers[] = {".png", ".jpg",  ".jpeg", ".gif",
                                        ".webp", ".tif", ".tiff", ".bmp"};
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return false;
  std::string e = path.substr(dot);
  for (const char* other : kOthers) {
    if (strcasecmp(e.c_str(), other) != 0) continue;
    bool upper = true;
    for (char c : e.substr(1)) upper = upper && c >= 'A' && c <= 'Z';
    *ext = e;
    *tga_name = path.substr(0, dot) + (upper ? ".TGA" : ".tga");
    return true;
  }
  return false;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (file_) fclose(file_);
  file_ = nullptr;
  if (slot_ < 0) return;
  SignalsHeld held;
  if (g_used[slot_]) unlink(g_temp[slot_]);
  g_used[slot_] = 0;
  slot_ = -1;
  if (--g_open == 0) last_closed();
}

bool OutputFile::open(const std::string& path,
                      const std::vector<std::string>& inputs,
                      std::string* error) {
  discard();
  Refusal r;
  if (!output_allowed(path, inputs, &r)) {
    *error = r.words;
    return false;
  }
  path_ = path;
  target_ = write_target(path);
  struct stat st;
  replaces_ = stat(target_.c_str(), &st) == 0;
  std::string base = target_.substr(dir_part(target_).size()).substr(0, 100);
  std::string name = dir_part(target_) + ".vgapc-" + base + "-XXXXXX";
  const std::string cannot = "cannot write " + path + ": ";
  if (name.size() >= PATH_MAX) {
    *error = cannot + "the name is too long";
    return false;
  }
  int fd;
  {
    SignalsHeld held;
    int slot = 0;
    while (slot < kSlots && g_used[slot]) slot++;
    if (slot == kSlots) {
      *error = cannot + "too many files written at once";
      return false;
    }
    // The handlers first: a signal that reaches another thread the moment
    // the file appears must find them.
    if (g_open++ == 0) first_opened();
    memcpy(g_temp[slot], name.c_str(), name.size() + 1);
    fd = mkstemp(g_temp[slot]);
    if (fd >= 0) {
      g_used[slot] = 1;
      slot_ = slot;
      temp_ = g_temp[slot];
    } else if (--g_open == 0) {
      last_closed();
    }
  }
  if (fd < 0) {
    *error = cannot + strerror(errno);
    return false;
  }
  // mkstemp makes the file private: a new file gets the usual permissions,
  // a replaced one keeps its own.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, replaces_ ? st.st_mode & 07777 : 0666 & ~mask);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    *error = cannot + strerror(errno);
    ::close(fd);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::close(std::string* error) {
  if (!file_) {
    if (slot_ < 0) *error = "cannot write " + path_ + ": not open";
    return slot_ >= 0;
  }
  bool ok = fflush(file_) == 0 && !ferror(file_);
  int why = errno;
  // An earlier file is replaced only by one that is on the disk.
  if (ok && replaces_ && fsync(fileno(file_)) != 0) {
    ok = false;
    why = errno;
  }
  if (fclose(file_) != 0 && ok) {
    ok = false;
    why = errno;
  }
  file_ = nullptr;
  if (!ok) {
    *error = "cannot write " + path_ + ": " + strerror(why);
    discard();
  }
  return ok;
}

bool OutputFile::commit(std::string* error) {
  if (!close(error)) return false;
  const std::string cannot = "cannot write " + path_ + ": ";
  SignalsHeld held;
  if (g_interrupted || !g_used[slot_]) {
    *error = cannot + "interrupted";
    discard();
    return false;
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    *error = cannot + strerror(errno);
    discard();
    return false;
  }
  g_used[slot_] = 0;
  discard();
  return true;
}

}  // namespace vgapc
