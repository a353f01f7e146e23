/*
 * Turns the code of a failed DOS call into the German text the interpreter shows. Most codes are
 * settled by one switch; a critical failure goes on to a second switch over the error kept in
 * DosState. The exec variant answers its own few cases first and leaves the rest to the general
 * function.
 */
#include "tools/command/dos_messages.h"

#include "platform/dos_codes.h"
#include "platform/dos_critical.h"
#include "tools/command/messages.h"

namespace korvanta {

std::string dos_failure_message(const DosState& dos, uint16_t code) {
  switch (code) {
    case dos_code::kFileNotFound: return std::string(message::kFileNotFound);
    case dos_code::kPathNotFound: return std::string(message::kPathNotFound);
    case dos_code::kTooManyOpenFiles: return std::string(message::kTooManyFiles);
    case dos_code::kAccessDenied: return std::string(message::kAccessDenied);
    case dos_code::kInvalidDrive: return std::string(message::kInvalidDrive);
    case dos_code::kFailOnCritical: break;
    default: return std::string(message::kGeneralFailure);
  }
  // Only kFailOnCritical gets this far. With no error remembered, value_or supplies
  // kGeneralFailure, which ends in the default text.
  switch (remembered_critical_error(dos).value_or(critical_code::kGeneralFailure)) {
    case critical_code::kWriteProtected: return std::string(message::kWriteProtected);
    case critical_code::kNotReady: return std::string(message::kDriveNotReady);
    case critical_code::kDataError:
    case critical_code::kWriteFault:
    case critical_code::kReadFault: return std::string(message::kMediaError);
    default: return std::string(message::kGeneralFailure);
  }
}

std::string exec_failure_message(const DosState& dos, uint16_t code) {
  switch (code) {
    case dos_code::kNotEnoughMemory: return std::string(message::kNotEnoughMemory);
    // Overrides the general wording: a refused start says the program cannot be run, not "Zugriff
    // verweigert".
    case dos_code::kAccessDenied:
    case dos_code::kBadFormat: return std::string(message::kProgramFailed);
    default: return dos_failure_message(dos, code);
  }
}

}  // namespace korvanta
