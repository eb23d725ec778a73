// The module's variables, as the program is loaded.
#include "hueblend/fieldvga/fieldvga.h"

namespace fieldvga {

State state;

}  // namespace fieldvga
