// The numbers DOS answers with: the error code of a failed call (carry set,
// code in AX) and the code of a device error it passes to the critical-error
// handler (interrupt 24h).
#pragma once

#include <cstdint>

namespace korvanta {

namespace dos_code {
inline constexpr uint16_t kOk = 0;
inline constexpr uint16_t kInvalidFunction = 1;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kNotEnoughMemory = 8;
inline constexpr uint16_t kBadFormat = 11;  // a file that is no program
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kCurrentDirectory = 16;  // removing a current folder
inline constexpr uint16_t kNotSameDevice = 17;     // renaming onto another drive
inline constexpr uint16_t kGeneralFailure = 31;
// The call failed because the critical-error handler was asked and a device
// error stopped it; the device error itself is the remembered critical code.
inline constexpr uint16_t kFailOnCritical = 83;
}  // namespace dos_code

namespace critical_code {
inline constexpr uint8_t kWriteProtected = 0;
inline constexpr uint8_t kUnknownUnit = 1;
inline constexpr uint8_t kNotReady = 2;
inline constexpr uint8_t kDataError = 4;
inline constexpr uint8_t kUnknownMedia = 7;
inline constexpr uint8_t kSectorNotFound = 8;
inline constexpr uint8_t kPrinterOutOfPaper = 9;
inline constexpr uint8_t kWriteFault = 10;
inline constexpr uint8_t kReadFault = 11;
inline constexpr uint8_t kGeneralFailure = 12;
}  // namespace critical_code

}  // namespace korvanta
