// The installation itself: the installation folder on the target drive,
// the seventeen copy steps through the command interpreter's COPY, each
// reported by a progress line, and the success screen that leaves the
// user on the target drive's root folder.
#pragma once

#include <string>
#include <string_view>

#include "installer/installer.h"

namespace korvanta {

// "COPY KORVANTA.EXE C:\KORVANTA> NUL"; the batch file's line is
// "COPY KORVANTA.BAT C:\ > NUL".
std::string copy_command_line(const ManifestEntry& entry, std::string_view letter);
// "║  Datei DEMO.EXE     in Verzeichnis C:\KORVANTA kopiert", 56 characters.
std::string progress_line(const ManifestEntry& entry, std::string_view letter);

// Makes the installation folder and reports it on row 10 (label 255).
void create_installation_folder(Installer& installer);

// Runs copy steps `first_step` to 17.
void run_copy_steps(Installer& installer, int first_step);

// The band "I N S T A L L A T I O N   E R F O L G R E I C H ..." and the
// line that says how to start the kit; then the target drive and its root
// folder become current.
void show_success_screen(Installer& installer);

}  // namespace korvanta
