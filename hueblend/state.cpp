// The program's variables, as it is loaded.
#include "hueblend/hueblend.h"

namespace hueblend {

State state;

}  // namespace hueblend
