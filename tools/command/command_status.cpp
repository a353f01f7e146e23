/*
 * Turns DOS result codes into exit statuses, passing on unchanged those that need no translation.
 */
#include "tools/command/command_status.h"

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_extended_error.h"

namespace korvanta {

CommandStatus CommandStatus::disk_full() { return CommandStatus(extended_error::kDiskFull); }

CommandStatus CommandStatus::of_dos_code(const DosState& dos, uint16_t code) {
  switch (code) {
    case dos_code::kOk:
      return success();
    case dos_code::kFileNotFound:
    case dos_code::kPathNotFound:
      return failure();
    case dos_code::kFailOnCritical:
      // The code alone says only that a critical error happened, so the remembered one decides the
      // status; with none remembered it counts as a general failure.
      return CommandStatus(
          extended_error::of_critical(remembered_critical_error(dos).value_or(critical_code::kGeneralFailure)));
    default:
      return CommandStatus(code);
  }
}

}  // namespace korvanta
