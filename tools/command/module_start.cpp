#include "tools/command/module_start.h"

#include <algorithm>
#include <optional>

#include "console/error.h"
#include "console/hand_over.h"
#include "console/program_module.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_exec.h"

namespace korvanta {
namespace {

bool has_module_magic(std::span<const uint8_t> header) {
  return header.size() >= kModuleMagic.size() && std::equal(kModuleMagic.begin(), kModuleMagic.end(), header.begin());
}

// What DOS's exec answers for the hand-over's refusal of a module: the
// device errors were remembered as DOS remembers them.
uint16_t dos_code_of_refusal(uint16_t error_number) {
  switch (error_number) {
    case error::kModuleHeaderMismatch:
    case error::kModuleNeedsCoprocessor:
    case error::kModuleOtherVersion:
    case error::kNotAModule:
      return dos_code::kBadFormat;
    case error::kOutOfMemory:
    case error::kModuleTooBig:
      return dos_code::kNotEnoughMemory;
    case error::kFileNotFound:
      return dos_code::kFileNotFound;
    case error::kPathNotFound:
      return dos_code::kPathNotFound;
    case error::kTooManyFiles:
      return dos_code::kTooManyOpenFiles;
    case error::kWriteProtected:
    case error::kDriveNotReady:
    case error::kMediaError:
    case error::kDeviceIo:
      return dos_code::kFailOnCritical;
    default:
      return dos_code::kGeneralFailure;
  }
}

// DOS weighs a module against the machine it has; the "87" variable is a
// program runtime's override, not the loader's.
uint16_t start_module(Machine& machine, const std::string& dos_path, std::string_view tail, int& exit_status,
                      int* stop_signal) {
  exit_status = 0;
  std::optional<ModuleProgram> program;
  try {
    program.emplace(machine, dos_path, machine.settings().coprocessor);
  } catch (const ErrorRaised& refused) {
    return dos_code_of_refusal(refused.number);
  }
  return dos_execute_image(machine, program->descriptor(), dos_path, tail, exit_status, stop_signal);
}

}  // namespace

ModuleSupport program_module_support() { return {has_module_magic, start_module}; }

}  // namespace korvanta
