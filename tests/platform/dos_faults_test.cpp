/*
 * Feeds host errno values through dos_code_of_errno and checks both results it produces: the
 * returned DOS code and the critical error left behind in the DosState. One table drives the whole
 * test. The state is shared by its rows, so it is cleared before each call, and whatever is
 * remembered afterwards comes from that row alone.
 */
#include "platform/dos/detail/dos_faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"

namespace korvanta {
namespace {

using detail::IoDirection;

// Host failures the drives can meet, as DOS reports them to a program.
TEST(DosFaults, HostErrorsBecomeDosCodesOrCriticalErrors) {
  struct Case {
    int host_errno;
    IoDirection direction;
    uint16_t code;
    // -1 means that no critical error is remembered; the check below turns an empty optional into
    // the same number.
    int critical;
  };
  // EIO stands here twice because only the direction decides between a read fault and a write
  // fault.
  constexpr Case kCases[] = {
      {ENOENT, IoDirection::read, dos_code::kFileNotFound, -1},
      {ENOTDIR, IoDirection::read, dos_code::kPathNotFound, -1},
      {EACCES, IoDirection::write, dos_code::kAccessDenied, -1},
      {ENOSPC, IoDirection::write, dos_code::kAccessDenied, -1},  // no room for a new entry
      {EMFILE, IoDirection::read, dos_code::kTooManyOpenFiles, -1},
      {EROFS, IoDirection::write, dos_code::kFailOnCritical, critical_code::kWriteProtected},
      {EIO, IoDirection::read, dos_code::kFailOnCritical, critical_code::kReadFault},
      {EIO, IoDirection::write, dos_code::kFailOnCritical, critical_code::kWriteFault},
      {ENOMEDIUM, IoDirection::read, dos_code::kFailOnCritical, critical_code::kNotReady},
  };
  auto dos = std::make_unique<DosState>();
  for (const auto& c : kCases) {
    clear_critical_error(*dos);
    EXPECT_EQ(detail::dos_code_of_errno(*dos, 2, c.host_errno, c.direction, dos_code::kFileNotFound), c.code)
        << "errno " << c.host_errno;
    auto critical = remembered_critical_error(*dos);
    EXPECT_EQ(critical ? int{*critical} : -1, c.critical) << "errno " << c.host_errno;
    // The drive number is compared only when an error was remembered; it must be the 2 passed in
    // the call.
    if (critical) {
      EXPECT_EQ(dos->critical_drive, 2) << "errno " << c.host_errno;
    }
  }
}

}  // namespace
}  // namespace korvanta
