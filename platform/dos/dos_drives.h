// The drive map of a session: which host folder each drive letter names,
// from the defaults, the configuration file and the environment (which
// wins), and where the program starts. Every setting is described in
// docs/settings.md, section "Drives".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_config.h"
#include "platform/dos/dos_state.h"

namespace korvanta {

class Machine;

struct DriveSources {
  ConfigLookup config;            // empty: no configuration file
  EnvironmentLookup environment;  // empty: no environment
  std::string start_folder;       // the host folder the program starts in
  std::string tools_folder;       // the host folder of the platform's tools (drive Z:)
  // The installer's --from: drive A:, whatever the settings say, and
  // current at its root wherever the program starts. Empty: none.
  std::string source_drive_a;
};

// Builds the drive map: C: is $KORVANTA_PREFIX/drive_c (made when missing)
// unless set otherwise, Z: the read-only tools drive, every other letter
// unmapped unless set. A setting that names a regular file maps a FAT12
// or FAT16 disk image, read-only; a file that is no such image is refused. The start folder becomes the current drive
// and folder: inside the mapped drive it lies in (drive_c/KORVANTA is C:\KORVANTA), otherwise A: is mapped onto it, the
// diskette, unless A: is set, whose root then is current. Returns false with one plain line in `error` for a setting it
// cannot use.
bool setup_drives(DosState& dos, const DriveSources& sources, std::string& error);

// The launcher's form, for the program that made the machine: the process's
// environment, its working folder, the folder its executable lies in, and
// the drive A: a host option names (DriveSources::source_drive_a).
bool setup_drives(Machine& machine, const ConfigLookup& config, std::string& error,
                  std::string_view source_drive_a = {});

// Maps one letter (0 = A:) onto a host folder, or a disk image file, as a
// setting would; for tests and tools that build a map by hand.
void map_drive_folder(DosState& dos, uint8_t drive, std::string_view host_folder,
                      DiskFormat format = DiskFormat::hard_disk);

}  // namespace korvanta
