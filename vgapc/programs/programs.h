// The programs that vgapc can run, with their entry points.
#ifndef VGAPC_PROGRAMS_PROGRAMS_H
#define VGAPC_PROGRAMS_PROGRAMS_H

#include <string>
#include <vector>

namespace vgapc {

struct Program {
  const char* name;
  void (*entry)();
  // Puts every module of the program back as loading it would leave it.
  void (*reset)();
  // After a run: the number of the run-time error that stopped it, or 0
  // (also for a program without the run time).
  int (*run_time_error)();
};

const std::vector<Program>& programs();

// The program called `name`: any case, with or without .COM or .EXE.
// Null if there is none.
const Program* find_program(const std::string& name);

}  // namespace vgapc

#endif
