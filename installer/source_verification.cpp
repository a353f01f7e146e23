#include "installer/source_verification.h"

#include <string>

#include "console/error.h"
#include "installer/installation_end.h"
#include "installer/installer_files.h"
#include "installer/installer_screens.h"
#include "installer/installer_texts.h"

namespace korvanta {
namespace {

void check_entry(Console& console, const ManifestEntry& entry) {
  constexpr int kFile = kInstallerFileNumber;
  open_afresh(console, entry.name, FileMode::input);
  const uint32_t length = console.files.file_length(kFile);
  console.files.close_file(kFile);
  if (length != entry.size_bytes) raise_error(error::kDamagedFile);
  if (!entry.check) return;

  open_afresh(console, entry.name, FileMode::binary);
  if (entry.check->offset_bytes != 0) console.files.seek_file(kFile, entry.check->offset_bytes);
  const std::string text = console.files.read_bytes(kFile, static_cast<int>(entry.check->text.size()));
  // The file stays open on a mismatch; the end of the program closes it.
  if (text != entry.check->text) raise_error(error::kDamagedFile);
  console.files.close_file(kFile);
}

}  // namespace

void verify_source_set(Installer& installer) {
  for (const ManifestEntry& entry : installer.manifest) {
    installer.state.current_file = std::string(entry.name);
    check_entry(installer.console, entry);
  }
  // A source whose allocation data names another format than the 1.2 MB
  // diskette is accepted: the files themselves have passed.
  if (installer.state.invalid_source_drive) {
    write_message(installer.console, texts::kInvalidSourceDrive);
    end_installation(installer, InstallationEnd::invalid_source_drive);
  }
}

}  // namespace korvanta
