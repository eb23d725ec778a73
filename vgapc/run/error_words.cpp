#include "vgapc/run/error_words.h"

#include <stdio.h>

namespace vgapc {

namespace {

// The DOS critical-error codes (int 24h, DI), error 150 + code.
const char* const kCritical[] = {
    "the disk is write-protected", "unknown unit", "drive not ready",
    "unknown command",             "data error (CRC)", "bad request length",
    "seek error",                  "unknown media type", "sector not found",
    "printer out of paper",        "write fault",        "read fault",
    "general failure",
};

}  // namespace

std::string run_time_error_words(int number) {
  switch (number) {
    case 2: return "file not found";
    case 3: return "path not found: a directory in the name does not exist";
    case 4: return "too many open files";
    case 5: return "access denied: the name is a directory or a device, or "
                   "the file cannot be read";
    case 6: return "invalid file handle";
    case 100: return "file ends before the picture is complete";
    case 103: return "file not open";
    case 200: return "division by zero: width or height 0";
    case 201: return "range check: a value out of range";
    case 203: return "out of memory";
  }
  int code = number - 150;
  if (code >= 0 && code < (int)(sizeof kCritical / sizeof *kCritical))
    return std::string("critical disk error: ") + kCritical[code];
  return "error " + std::to_string(number);
}

std::string run_time_error_line(const std::string& shown, int number) {
  char n[8];
  snprintf(n, sizeof n, "%03d", number);
  return "vgapc: " + shown + " stopped with run-time error " + n + ": " +
         run_time_error_words(number);
}

}  // namespace vgapc
