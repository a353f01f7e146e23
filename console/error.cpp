#include "console/error.h"

#include <array>

#include "platform/dos/dos_extended_error.h"

namespace korvanta {

uint16_t error_from_dos_code(uint16_t dos_code) {
  static constexpr std::array<uint16_t, 19> kByDosCode = {51, 51, 53, 76, 67, 75, 51, 51, 7, 51,
                                                          51, 51, 51, 51, 51, 53, 75, 74, 53};
  return dos_code < kByDosCode.size() ? kByDosCode[dos_code] : error::kInternal;
}

uint16_t error_from_critical_code(uint16_t critical_code) {
  static constexpr std::array<uint16_t, 16> kByCriticalCode = {70, 57, 71, 51, 72, 51, 72, 72,
                                                               72, 27, 72, 72, 57, 51, 51, 51};
  return critical_code < kByCriticalCode.size() ? kByCriticalCode[critical_code] : error::kInternal;
}

uint16_t error_from_extended_code(uint16_t extended_code) {
  if (extended_code < extended_error::kFirstCritical) return error_from_dos_code(extended_code);
  if (extended_code <= extended_error::kLastCritical) {
    return error_from_critical_code(extended_code - extended_error::kFirstCritical);
  }
  return extended_code == extended_error::kDiskFull ? error::kDiskFull : error::kInternal;
}

}  // namespace korvanta
