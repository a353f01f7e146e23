/*
 * Turns injected drive faults and host errno values into DOS error codes. Failures of the medium
 * go through record_critical, which leaves the code and drive in the shared DosState until
 * clear_critical_error; other host errors return a plain code and leave that state alone. One
 * critical error is held at a time, so a later one overwrites it.
 */
#include "platform/dos/detail/dos_faults.h"

#include <cerrno>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"

namespace korvanta {

std::optional<uint8_t> remembered_critical_error(const DosState& state) {
  // Code 0 is itself a critical error (write protection), so the flag, not the code, tells whether
  // one is pending.
  if (!state.critical_pending) return std::nullopt;
  return state.critical_code;
}

void clear_critical_error(DosState& state) {
  state.critical_pending = false;
  state.critical_code = 0;
  state.critical_drive = 0;
}

namespace detail {

uint16_t record_critical(DosState& state, uint8_t drive, uint8_t code) {
  state.critical_pending = true;
  state.critical_code = code;
  state.critical_drive = drive;
  return dos_code::kFailOnCritical;
}

bool fault_always(const DriveEntry& drive, FaultKind kind) { return drive.fault.kind == kind && !drive.fault.windowed; }

bool fault_for_open(const DriveEntry& drive, FaultKind kind, uint32_t open_number) {
  if (drive.fault.kind != kind) return false;
  if (!drive.fault.windowed) return true;
  // Both ends count: with first_open 2 and last_open 3, opens 2 and 3 fail and open 4 does not.
  return open_number >= drive.fault.first_open && open_number <= drive.fault.last_open;
}

uint16_t dos_code_of_errno(DosState& state, uint8_t drive, int host_errno, IoDirection direction,
                           uint16_t missing_code) {
  switch (host_errno) {
    case ENOENT:
      return missing_code;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos_code::kPathNotFound;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case ELOOP:
    case ENOTEMPTY:
    case ENOSPC:
    case EDQUOT:
    case EBUSY:
    case ETXTBSY:
      return dos_code::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return dos_code::kTooManyOpenFiles;
    case EROFS:
      return record_critical(state, drive, critical_code::kWriteProtected);
    case EIO:
      // EIO does not say which way the transfer went, so the caller's direction decides.
      return record_critical(state, drive,
                             direction == IoDirection::read ? critical_code::kReadFault : critical_code::kWriteFault);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
      return record_critical(state, drive, critical_code::kNotReady);
    default:
      return dos_code::kGeneralFailure;
  }
}

}  // namespace detail
}  // namespace korvanta
