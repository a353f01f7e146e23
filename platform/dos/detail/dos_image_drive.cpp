/*
 * Keeps one process-wide pointer to the table of image calls and hands it out only for drives of
 * the image kind. A path is first turned into a drive number, then checked like any other drive.
 */
#include "platform/dos/detail/dos_image_drive.h"

#include "platform/ascii_case.h"

namespace korvanta::detail {
namespace {

// Set once, before main, where the program links image_drives.
const ImageDriveCalls* g_image_calls = nullptr;

}  // namespace

const ImageDriveCalls* image_drive_calls() { return g_image_calls; }

void register_image_drive_calls(const ImageDriveCalls* calls) { g_image_calls = calls; }

const ImageDriveCalls* image_drive_at(const DosState& state, uint8_t drive) {
  // The range test comes before the index, so a number past the table gives null.
  if (g_image_calls == nullptr || drive >= kDriveCount || state.drives[drive].kind != DriveKind::image) {
    return nullptr;
  }
  return g_image_calls;
}

const ImageDriveCalls* image_drive_for(const DosState& state, std::string_view path) {
  if (g_image_calls == nullptr) return nullptr;
  uint8_t drive = state.current_drive;
  // "b:x" gives 'B' - 'A' = 1; a path without a colon in second place keeps the current drive.
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = to_upper_ascii(path[0]);
    if (letter < 'A' || letter > 'Z') return nullptr;
    drive = static_cast<uint8_t>(letter - 'A');
  }
  return image_drive_at(state, drive);
}

}  // namespace korvanta::detail
