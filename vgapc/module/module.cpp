#include "vgapc/module/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <map>

#ifndef VGAPC_MODULE_RELDIR
#define VGAPC_MODULE_RELDIR "../lib/vgapc"
#endif

namespace vgapc {

namespace {

// The folder of the running executable, with its trailing slash.
std::string executable_dir() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  path[n] = 0;
  char* slash = strrchr(path, '/');
  if (!slash) return std::string();
  slash[1] = 0;
  return path;
}

struct Loaded {
  const void* table = nullptr;
  std::string error;
};

}  // namespace

const void* load_module(const char* name, unsigned table_size,
                        std::string* error) {
  static std::map<std::string, Loaded> loaded;
  auto found = loaded.find(name);
  if (found == loaded.end()) {
    Loaded l;
    const std::string file = std::string("vgapc-") + name + ".so";
    const std::string dir = executable_dir();
    void* handle = nullptr;
    std::string why;
    for (const std::string& path :
         {dir + file, dir + VGAPC_MODULE_RELDIR "/" + file}) {
      if (access(path.c_str(), F_OK) != 0) continue;
      handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle) break;
      why = dlerror();
    }
    if (!handle) {
      l.error = why.empty() ? "the module " + file + " is not installed"
                            : "the module " + file + " does not load: " + why;
    } else {
      auto entry = reinterpret_cast<const void* (*)()>(
          dlsym(handle, "vgapc_module_entry"));
      const void* table = entry ? entry() : nullptr;
      if (!table || *static_cast<const unsigned*>(table) != table_size)
        l.error = "the module " + file + " is not of this vgapc";
      else
        l.table = table;
    }
    found = loaded.emplace(name, l).first;
  }
  if (!found->second.table) *error = found->second.error;
  return found->second.table;
}

}  // namespace vgapc
