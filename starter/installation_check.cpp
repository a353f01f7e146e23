/*
 * Goes through the starter's check list and stops at the first file that fails by raising an
 * error. The name is put in current_file before the file is opened, so the error message can name
 * it. Both passes over a file share one file number, so the first must close it before the second
 * opens it.
 */
#include "starter/installation_check.h"

#include "console/error.h"
#include "console/manifest.h"

namespace korvanta {
namespace {

void check_file(DosFiles& files, const ManifestEntry& entry) {
  files.open_file(kStarterFileNumber, entry.name, FileMode::input);
  const uint32_t length_bytes = files.file_length(kStarterFileNumber);
  files.close_file(kStarterFileNumber);
  if (length_bytes != entry.size_bytes) raise_error(error::kDamagedFile);
  if (!entry.check) return;

  // Only a file whose size is right is opened for byte access.
  const ContentCheck& check = *entry.check;
  files.open_file(kStarterFileNumber, entry.name, FileMode::binary);
  if (check.offset_bytes != 0) files.seek_file(kStarterFileNumber, check.offset_bytes);
  const std::string found = files.read_bytes(kStarterFileNumber, static_cast<int>(check.text.size()));
  // A read that returns fewer bytes than check.text holds differs as well.
  if (found != check.text) raise_error(error::kDamagedFile);
  files.close_file(kStarterFileNumber);
}

}  // namespace

void check_installation(DosFiles& files, std::string& current_file) {
  for (const ManifestEntry& entry : starter_check_list()) {
    current_file = entry.name;
    check_file(files, entry);
  }
}

}  // namespace korvanta
