#include "tools/command/dos_messages.h"

#include "platform/ascii_case.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "tools/command/messages.h"

namespace korvanta {

std::string dos_failure_message(const DosState& dos, uint16_t code) {
  switch (code) {
    case dos_code::kFileNotFound:
      return std::string(message::kFileNotFound);
    case dos_code::kPathNotFound:
      return std::string(message::kPathNotFound);
    case dos_code::kTooManyOpenFiles:
      return std::string(message::kTooManyFiles);
    case dos_code::kAccessDenied:
      return std::string(message::kAccessDenied);
    case dos_code::kInvalidDrive:
      return std::string(message::kInvalidDrive);
    case dos_code::kFailOnCritical:
      break;
    default:
      return std::string(message::kGeneralFailure);
  }
  switch (remembered_critical_error(dos).value_or(critical_code::kGeneralFailure)) {
    case critical_code::kWriteProtected:
      return std::string(message::kWriteProtected);
    case critical_code::kNotReady:
      return std::string(message::kDriveNotReady);
    case critical_code::kDataError:
    case critical_code::kWriteFault:
    case critical_code::kReadFault:
      return std::string(message::kMediaError);
    default:
      return std::string(message::kGeneralFailure);
  }
}

CommandStatus report_failure(const DosState& dos, uint16_t code, CommandOutput& screen) {
  screen.line(dos_failure_message(dos, code));
  return CommandStatus::of_dos_code(dos, code);
}

CommandStatus report_not_found(const DosState& dos, uint16_t code, std::string_view name, CommandOutput& screen) {
  if (code != dos_code::kFileNotFound && code != dos_code::kPathNotFound) return report_failure(dos, code, screen);
  screen.line(std::string(message::kFileNotFound) + std::string(message::kNameSeparator) + to_upper_ascii(name));
  return CommandStatus::failure();
}

std::string exec_failure_message(const DosState& dos, uint16_t code) {
  switch (code) {
    case dos_code::kNotEnoughMemory:
      return std::string(message::kNotEnoughMemory);
    case dos_code::kAccessDenied:
    case dos_code::kBadFormat:
      return std::string(message::kProgramFailed);
    default:
      return dos_failure_message(dos, code);
  }
}

}  // namespace korvanta
