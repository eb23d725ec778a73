// Interrupt vectors that the run time and the console layer take over for
// the life of the program, put back at its end.
#ifndef RUNTIME_VECTORS_H
#define RUNTIME_VECTORS_H

#include <stdint.h>

#include "platform/pc.h"

namespace rt {

// Points vector `n` at `h`, remembering what it held. When no slot is left
// the vector is not touched, so nothing is ever lost at the restore.
void TakeVector(uint8_t n, pc::Handler h);

// Puts every vector taken back, the last taken first.
void RestoreVectors();

}  // namespace rt

#endif
