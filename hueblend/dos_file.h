// The DOS file calls of the image reader (int 21h). Their outcomes beyond
// the open are not looked at by the reader, so these return them plainly.
#ifndef HUEBLEND_DOS_FILE_H
#define HUEBLEND_DOS_FILE_H

#include <stdint.h>

namespace hueblend {

// Opens for reading (access code 0). Returns the handle, or -1 on failure.
int32_t file_open(const char* name);
// Reads up to `count` bytes into `buffer`; returns the count delivered.
uint16_t file_read(uint16_t handle, uint8_t* buffer, uint16_t count);
// Moves the file position by `distance` from the current one.
void file_skip(uint16_t handle, int32_t distance);
void file_close(uint16_t handle);

}  // namespace hueblend

#endif
