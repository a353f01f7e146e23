// Error numbers: how every failure of the console and of the programs
// themselves travels to the program's error trap.
#pragma once

#include <cstdint>

namespace korvanta {

// The error numbers the console raises and the programs test.
namespace error {
inline constexpr uint16_t kInvalidArgument = 5;
inline constexpr uint16_t kOutOfRange = 6;
inline constexpr uint16_t kOutOfMemory = 7;
inline constexpr uint16_t kEndWhileTrapRuns = 19;
inline constexpr uint16_t kResumeWithoutError = 20;
inline constexpr uint16_t kPrinterOutOfPaper = 27;
inline constexpr uint16_t kInternal = 51;
inline constexpr uint16_t kBadFileNumber = 52;
inline constexpr uint16_t kFileNotFound = 53;
inline constexpr uint16_t kBadFileMode = 54;
inline constexpr uint16_t kFileAlreadyOpen = 55;
inline constexpr uint16_t kDeviceIo = 57;
inline constexpr uint16_t kDiskFull = 61;
inline constexpr uint16_t kBadFileName = 64;
inline constexpr uint16_t kTooManyFiles = 67;
inline constexpr uint16_t kWriteProtected = 70;
inline constexpr uint16_t kDriveNotReady = 71;
inline constexpr uint16_t kMediaError = 72;
inline constexpr uint16_t kRenameAcrossDisks = 74;
inline constexpr uint16_t kPathFileAccess = 75;
inline constexpr uint16_t kPathNotFound = 76;
inline constexpr uint16_t kNoMouseDriver = 100;
inline constexpr uint16_t kNoVgaAdapter = 101;
inline constexpr uint16_t kBadCommandLine = 102;
inline constexpr uint16_t kDamagedFile = 103;
inline constexpr uint16_t kModuleHeaderMismatch = 203;
inline constexpr uint16_t kModuleNeedsCoprocessor = 204;
inline constexpr uint16_t kModuleOtherVersion = 205;
inline constexpr uint16_t kNotAModule = 206;
inline constexpr uint16_t kModuleTooBig = 258;
inline constexpr uint16_t kFirstFatal = 256;
}  // namespace error

// An error number on its way to the trap. Thrown by raise_error; caught only
// by the program runner, which adds the location label.
struct ErrorRaised {
  uint16_t number;
};

[[noreturn]] inline void raise_error(uint16_t number) { throw ErrorRaised{number}; }

// The error number a failed DOS call's code gives (codes above 18: 51).
uint16_t error_from_dos_code(uint16_t dos_code);
// The error number a critical error's code gives (codes above 15: 51).
uint16_t error_from_critical_code(uint16_t critical_code);
// The error number a DOS extended error code gives (platform/
// dos_extended_error.h): a call's code and a critical error's as above, a
// full disk 61, any other 51.
uint16_t error_from_extended_code(uint16_t extended_code);

}  // namespace korvanta
