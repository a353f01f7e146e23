// The hand-over: the running program is replaced by a program module in the
// same process. The module finds the machine as the program left it: the
// screen, the interrupt vectors, the hand-over block, the open files and
// the command line; the program's own data goes with its image.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/dos/carried_files.h"
#include "platform/machine/machine.h"

namespace korvanta {

class Console;

// What the hand-over needs from the program it replaces.
struct HandOverParts {
  // The machine has a numeric coprocessor (TextConsole::coprocessor_present,
  // which the "87" variable overrides).
  bool coprocessor_present = false;
  // Waits until the tone queue has played out. Empty: the platform's queue.
  std::function<void()> drain_tones;
  // The console's open files, to go on in the module. Empty: none is open.
  std::function<std::vector<CarriedFile>()> open_files;
};

// A module's host program, read and refused as hand_over reads and refuses
// it (the same errors, raised from the constructor; 7 also when the host has
// no room for the program), held in a memory file an exec starts by its
// descriptor (fexecve). The file closes with the object.
class ModuleProgram {
 public:
  ModuleProgram(Machine& machine, std::string_view module_name, bool coprocessor_present);
  ~ModuleProgram();
  ModuleProgram(const ModuleProgram&) = delete;
  ModuleProgram& operator=(const ModuleProgram&) = delete;

  // Close-on-exec, so only the exec it is given to sees it.
  int descriptor() const { return descriptor_; }

 private:
  int descriptor_ = -1;
};

// Opens `module_name` for reading as open_file does (its file errors: 53,
// 76, 71, ...), and refuses it while the program is still intact: 206 not a
// module, 205 another version, 204 needs a coprocessor the machine lacks,
// 203 built for another runtime, 258 more memory than is free (fatal by its
// number), 7 a data segment that cannot be placed. Then waits for the tone
// queue, stops the process's own threads and execs the module's program in
// place of this one: same process, same argument vector and environment
// (KORVANTA_MACHINE_FD added), the open files carried in the machine.
// Does not return on success; when the host refuses the exec the program
// gets its threads back and the refusal is raised: 7 no room, 206 a program
// the host cannot run, 51 anything else.
[[noreturn]] void hand_over(Machine& machine, std::string_view module_name, const HandOverParts& parts);

// The same for a program on `console`: its coprocessor detection, its tone
// queue and its open files, which the module's console adopts.
[[noreturn]] void hand_over(Console& console, std::string_view module_name);

}  // namespace korvanta
