// The command tail of the program prefix as words: split at blanks and
// control characters (every character up to code 32), read afresh from the
// prefix at every call.
#ifndef RUNTIME_PARAMS_H
#define RUNTIME_PARAMS_H

#include <stdint.h>

#include "runtime/strings.h"

namespace rt {

uint16_t ParamCount();

// Word `n` of the tail, counted from 1; empty when there is no such word.
// The program's own path is not kept, so word 0 is empty as well.
void ParamStr(uint16_t n, String& word);

}  // namespace rt

#endif
