#include "installer/installer_files.h"

#include <string>

#include "console/error.h"
#include "installer/installer_state.h"

namespace korvanta {
namespace {

// Runs `step`, telling whether it raised an error; the file number is
// closed afterwards either way, as far as closing succeeds.
template <typename Step>
bool succeeds(Console& console, Step&& step) {
  bool ok = true;
  try {
    step();
  } catch (const ErrorRaised&) {
    ok = false;
  }
  try {
    console.files.close_file(kInstallerFileNumber);
  } catch (const ErrorRaised&) {
    ok = false;
  }
  return ok;
}

}  // namespace

void open_afresh(Console& console, std::string_view name, FileMode mode) {
  console.files.close_file(kInstallerFileNumber);
  console.files.open_file(kInstallerFileNumber, name, mode);
}

bool folder_exists(Console& console, std::string_view folder) {
  // A device name stands in every folder that exists, and in nothing else.
  const std::string device = std::string(folder) + "\\NUL";
  return succeeds(console, [&] { open_afresh(console, device, FileMode::input); });
}

std::optional<uint32_t> file_size(Console& console, std::string_view path) {
  uint32_t length = 0;
  const bool opened = succeeds(console, [&] {
    open_afresh(console, path, FileMode::input);
    length = console.files.file_length(kInstallerFileNumber);
  });
  if (!opened) return std::nullopt;
  return length;
}

}  // namespace korvanta
