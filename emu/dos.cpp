// The DOS kernel of the emulated PC: int 21h dispatch, vectors, version and
// program end. Files live in dos_files.cpp and dos_path.cpp, the console in
// dos_console.cpp.
#include "emu/dos.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "emu/dos_internal.h"
#include "emu/machine.h"

namespace emu {

namespace {
// The 64 KB that one read or write can move at most.
constexpr size_t kMaxTransfer = 0x10000;

// The canonical form of a host directory, or the name itself when the host
// cannot resolve it (then nothing will be found there).
std::string canonical(const std::string& dir) {
  char buf[PATH_MAX];
  if (realpath(dir.c_str(), buf)) return buf;
  return dir;
}
}  // namespace

Dos::Impl::Impl() : scratch(kMaxTransfer), text(kMaxTransfer) {
  char buf[PATH_MAX];
  current_host = getcwd(buf, sizeof buf) ? buf : "/";
  reset_handles();
  rebase();
}

void Dos::Impl::reset_handles() {
  for (dos::Handle& h : handles) h = dos::Handle();
  handles[0].kind = handles[1].kind = handles[2].kind = dos::Kind::kConsole;
  handles[3].kind = dos::Kind::kAux;
  handles[4].kind = dos::Kind::kPrinter;
}

void Dos::Impl::rebase() {
  current.clear();
  std::string prefix = root == "/" ? root : root + "/";
  if (current_host.compare(0, prefix.size(), prefix) != 0)
    return;  // outside the root (or the root itself): C:\ is current
  std::string rest = current_host.substr(prefix.size());
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) current.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
}

Dos::Dos() : impl_(new Impl) {}

Dos::~Dos() {
  close_all();
  delete impl_;
}

void Dos::set_root(const std::string& host_dir) {
  impl_->root = canonical(host_dir);
  impl_->rebase();
}

void Dos::set_current(const std::string& host_dir) {
  impl_->current_host = canonical(host_dir);
  impl_->rebase();
}

void Dos::close_all() {
  for (dos::Handle& h : impl_->handles)
    if (h.kind == dos::Kind::kFile) ::close(h.fd);
  impl_->reset_handles();
  impl_->pending_scan = -1;
}

void Dos::int21(Machine& m, pc::Regs& r) {
  Impl& d = *impl_;
  switch (r.ah) {
    case 0x02:  // character output
      d.put_char(m, r.dl);
      r.al = r.dl;
      break;
    case 0x06:  // direct console output, or input with DL = FFh
      d.direct_console(m, r);
      break;
    case 0x07:  // character input without echo
    case 0x08:
      d.read_char(m, r);
      break;
    case 0x09:  // "$"-terminated string output
      d.put_string(m, r);
      break;
    case 0x0B:  // input status
      d.input_status(m, r);
      break;
    case 0x25:  // set interrupt vector
      m.set_vector(r.al, pc::make_far(r.ds, r.dx));
      break;
    case 0x30:  // version 5.0
      r.al = 5;
      r.ah = 0;
      r.bx = 0;
      r.cx = 0;
      break;
    case 0x35: {  // get interrupt vector
      pc::FarAddr a = m.vector(r.al);
      r.es = pc::far_seg(a);
      r.bx = pc::far_off(a);
      break;
    }
    case 0x3D:
      d.open(m, r);
      break;
    case 0x3E:
      d.close(r);
      break;
    case 0x3F:
      d.read(m, r);
      break;
    case 0x40:
      d.write(m, r);
      break;
    case 0x42:
      d.move(r);
      break;
    case 0x44:
      d.ioctl(r);
      break;
    case 0x4C:  // end the program with the code in AL
      m.stop(Stop::kExit, r.al);
    default:
      dos::fail(r, doserr::kInvalidFunction);
      break;
  }
  m.advance(dos::kCallCost);
}

}  // namespace emu
