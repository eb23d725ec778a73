// Untyped files through DOS handles, each step tested at once: a failing
// call stops the program through the run-time error stop with the DOS
// error code, or with 150 + the critical-error code when the int 24h
// handler of the run time answered it, reported at the call of the step.
#ifndef RUNTIME_FILES_H
#define RUNTIME_FILES_H

#include <stdint.h>

#include "runtime/strings.h"

namespace rt {

// DOS takes 79 characters of a name; the NUL that ends it comes on top.
constexpr uint16_t kFileNameSize = 80;

struct File {
  uint16_t Handle = 0;
  uint16_t RecSize = 0;
  bool IsOpen = false;
  char Name[kFileNameSize] = {};  // ASCIIZ, as handed to DOS
};

struct FileState {
  // Access code of Reset (int 21h function 3Dh): 2, read and write.
  uint8_t FileMode = 2;
};

extern FileState files;

// Error number of a step on a file that is not open.
constexpr uint8_t kFileNotOpen = 103;

// Ties `f` to `name`; only its first 79 characters are kept.
void Assign(File& f, const String& name);

// Opens the file with FileMode; records of `rec_size` bytes. An open file
// is closed first.
__attribute__((noinline, noclone)) void Reset(File& f, uint16_t rec_size);

// Reads `count` records into `buf`; fewer than asked is run-time error 100.
__attribute__((noinline, noclone)) void BlockRead(File& f, void* buf,
                                                  uint16_t count);

__attribute__((noinline, noclone)) void Close(File& f);

}  // namespace rt

#endif
