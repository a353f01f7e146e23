// Finding what a command word names: a batch file, a host program (an ELF
// file or a script with the execute bit, which DOS's exec starts as a child
// process on the same machine), or a program module.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_state.h"
#include "platform/machine/machine.h"

namespace korvanta {

enum class ProgramKind : uint8_t {
  batch,            // .BAT: the interpreter reads it line by line
  host_executable,  // ELF or "#!" script with the owner's execute bit
  program_module,   // the project's own program format
  not_runnable,     // a real DOS binary, or a host file without execute bit
};

struct FoundProgram {
  std::string dos_path;  // as it was found: "KORVANTA.BAT", "C:\KORVANTA\KORVANTA.EXE"
  std::string host_path;
  ProgramKind kind = ProgramKind::not_runnable;
};

// Program modules are recognised and started by the module loader, which
// the interpreter is given by whoever links one; without it, a module file
// counts as not runnable.
struct ModuleSupport {
  std::function<bool(std::span<const uint8_t> header)> recognizes;
  // Runs the module `dos_path` names with the command tail and waits for
  // it, as dos_execute runs a host program: 0 with its exit status, or the
  // DOS code of a start that failed (11 a module this machine refuses, 8 one
  // that needs more memory than is free); `stop_signal` as dos_execute's.
  std::function<uint16_t(Machine& machine, const std::string& dos_path, std::string_view tail, int& exit_status,
                         int* stop_signal)>
      start;
};

// Looks for `word` as DOS does, in the folder the word names or the
// current folder: with an extension (.COM, .EXE or .BAT only) that file,
// without one NAME.COM, NAME.EXE and NAME.BAT in this order. False when
// none exists.
bool find_program(DosState& dos, std::string_view word, const ModuleSupport& modules, FoundProgram& found);

}  // namespace korvanta
