// Halftoning for vgapc prepare: on the machine's cores, with the share done
// shown on a terminal once it has taken half a second.
#ifndef VGAPC_PREPARE_HALFTONE_HALFTONE_PROGRESS_H
#define VGAPC_PREPARE_HALFTONE_HALFTONE_PROGRESS_H

#include "vgapc/prepare/halftone/halftone.h"

namespace vgapc {

// Threads to use: the machine's cores, at most 8.
int halftone_threads();

void halftone_showing_progress(Viewer v, const Picture& fitted,
                               const HalftoneOptions& o, Picture* file);

}  // namespace vgapc

#endif
