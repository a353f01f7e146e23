// Random KORVANTA_MACHINE values: the parser takes a value whole, leaving
// every setting within its range, or refuses it with one short line that
// quotes the bad item without a control byte; a value it took once it takes
// again, with the same result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/machine/machine_settings.h"

namespace {

using korvanta::MachineSettings;

void require(bool condition) {
  if (!condition) std::abort();
}

bool within_ranges(const MachineSettings& settings) {
  return settings.floppy_drives <= 4 && settings.dos_major >= 1 && settings.dos_major <= 9 &&
         settings.dos_minor <= 99 && settings.memory_kb >= 16 && settings.memory_kb <= 640 &&
         static_cast<unsigned>(settings.adapter) <= static_cast<unsigned>(korvanta::Adapter::mda);
}

bool same(const MachineSettings& a, const MachineSettings& b) {
  return a.adapter == b.adapter && a.mouse_driver == b.mouse_driver && a.floppy_drives == b.floppy_drives &&
         a.coprocessor == b.coprocessor && a.dos_major == b.dos_major && a.dos_minor == b.dos_minor &&
         a.memory_kb == b.memory_kb && a.comspec == b.comspec;
}

// The longest line: the quoted item with its length, and every key's values.
constexpr size_t kLongestLine = 400;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MachineSettings settings;
  const std::string error = korvanta::apply_machine_overrides(text, settings);
  if (!error.empty()) {
    require(error.starts_with("bad machine setting '"));
    require(error.size() <= kLongestLine);
    for (char byte : error) require(byte >= 0x20 && byte < 0x7F);
    return 0;
  }
  require(within_ranges(settings));
  MachineSettings again = settings;
  require(korvanta::apply_machine_overrides(text, again).empty());
  require(same(again, settings));
  return 0;
}
