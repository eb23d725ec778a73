// The 256-colour rendering of the report: the best palette and dither that
// libimagequant finds, its entries set in the DAC's 6 bits as mode 13h
// holds them.
#ifndef VGAPC_REPORT_REPORT_PALETTE_H
#define VGAPC_REPORT_REPORT_PALETTE_H

#include <string>

#include "vgapc/picture/picture.h"

namespace vgapc {

// `source` in 256 colours over `region`, black elsewhere, as the monitor
// shows it: each palette entry taken to 6 bits and back as the DAC does.
bool render_256(const Picture& source, const Rect& region,
                Picture* out, std::string* error);

}  // namespace vgapc

#endif
