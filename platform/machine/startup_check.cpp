/*
 * Decides whether the program can run on the configured machine, by DOS version and free
 * conventional memory. check_startup writes the failure message through DOS and also returns it;
 * an empty string means the program may start.
 */
#include "platform/machine/startup_check.h"

#include <string_view>

#include "platform/dos/dos_string_output.h"

namespace korvanta {
namespace {

// "Benötigt DOS #2.XX/3.XX" (ö)
constexpr std::string_view kDosTooOld = "Ben\x94tigt DOS #2.XX/3.XX";
// "Programm zu groß für RAM Bereich" (ß, ü)
constexpr std::string_view kTooLittleMemory = "Programm zu gro\xE1 f\x81r RAM Bereich";

constexpr uint32_t kParagraphBytes = 16;

std::string_view startup_failure(const Machine& machine, uint32_t needed_memory_bytes) {
  // Tested first, so a machine that fails both checks reports only the DOS version.
  if (machine.settings().dos_major < kMinimumDosMajor) return kDosTooOld;
  if (free_memory_bytes(machine) < needed_memory_bytes) return kTooLittleMemory;
  return {};
}

}  // namespace

uint32_t free_memory_bytes(const Machine& machine) {
  const uint32_t top_bytes = uint32_t{machine.settings().memory_kb} * 1024;
  const uint32_t used_bytes = uint32_t{machine.state().program.next_free_segment} * kParagraphBytes;
  // With 640 KiB and next_free_segment 0x2000, 655360 - 131072 leaves 524288 bytes. The comparison
  // keeps the unsigned subtraction from wrapping to a huge size.
  return top_bytes > used_bytes ? top_bytes - used_bytes : 0;
}

std::string check_startup(Machine& machine, uint32_t needed_memory_bytes) {
  const std::string_view message = startup_failure(machine, needed_memory_bytes);
  if (!message.empty()) dos_write_string(machine, message);
  return std::string(message);
}

}  // namespace korvanta
