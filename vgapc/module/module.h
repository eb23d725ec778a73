// Optional parts of vgapc that need a large library (SDL2 for the window,
// and so on) are modules of their own: shared objects loaded only when the
// part is first used, so that a run that needs none of them starts as fast
// as a program that links none of them.
//
// A module is vgapc-NAME.so. It exports one entry, made with
// VGAPC_MODULE_ENTRY, that returns a table of functions; the table's type
// lives in the header of the part it serves, and its first member is its
// size, so that a module built from other sources is refused rather than
// called. A module may call functions of the front end and the emulator
// that vgapc itself links in (vgapc exports its symbols for them); anything
// else it needs it is built with.
#ifndef VGAPC_MODULE_MODULE_H
#define VGAPC_MODULE_MODULE_H

#include <string>

namespace vgapc {

// The entry table of module `name`, or null with a one-line reason. The
// module is looked for beside the running executable (the build tree), then
// in the folder the install puts modules in; nothing from the environment
// changes where. A module is loaded once and stays loaded.
const void* load_module(const char* name, unsigned table_size,
                        std::string* error);

// The same, typed: T is the module's table, whose first member is
// `unsigned size`.
template <class T>
const T* load_module(const char* name, std::string* error) {
  return static_cast<const T*>(load_module(name, sizeof(T), error));
}

}  // namespace vgapc

// In a module: the one exported entry, returning its table.
#define VGAPC_MODULE_ENTRY(table)                                          \
  extern "C" __attribute__((visibility("default"))) const void*            \
  vgapc_module_entry() {                                                   \
    return &(table);                                                       \
  }

#endif
