// Plain words for a run-time error number, for the line vgapc adds on
// standard error after a program's "Runtime error NNN at SSSS:OOOO.".
#ifndef VGAPC_RUN_ERROR_WORDS_H
#define VGAPC_RUN_ERROR_WORDS_H

#include <string>

namespace vgapc {

// What error `number` means, in a few words ("file not found").
std::string run_time_error_words(int number);

// The whole line, as vgapc and the web page write it: "vgapc: RLEVIEW
// stopped with run-time error 100: file ends before ...". `shown` is the
// program's name as DOS shows it.
std::string run_time_error_line(const std::string& shown, int number);

}  // namespace vgapc

#endif
