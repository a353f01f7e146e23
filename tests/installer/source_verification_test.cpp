// The source set's verification: the first missing or damaged file in the
// manifest's order stops it, with the current file name set to it.
#include "installer/source_verification.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/error.h"
#include "console/program_control.h"
#include "tests/installer/installer_test_machine.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
namespace fs = std::filesystem;

// Calls the verification directly on an Installer built over a test machine, without the rest of
// the sequence. The table starts from a complete source set, changes it, and compares the error
// raised and the file name left in the installer's state. The second test covers the invalid-drive
// mark, which takes effect after the files have passed and ends the program through the end screen
// instead of raising an error. This constant stands for no error in the table.
constexpr uint16_t kPassed = 0;

// `change` works on a complete set. `current_file` is the file at which the verification stopped,
// or the manifest's last one, KORVANTA.BAT, after a pass.
struct VerifyCase {
  const char* what;
  std::function<void(InstallerMachine&)> change;
  uint16_t error;
  const char* current_file;
};

TEST(SourceVerification, TheFirstMissingOrDamagedFileStopsIt) {
  // The last case opens file number 1 beforehand: the verification has to cope with a number still
  // in use.
  const VerifyCase kCases[] = {
      {"a complete set", [](InstallerMachine&) {}, kPassed, "KORVANTA.BAT"},
      {"an empty folder",
       [](InstallerMachine& m) {
         // With nothing left, the error names the first entry of the manifest, KORVANTA.EXE.
         for (const auto& entry : m.manifest()) fs::remove(m.source() / std::string(entry.name));
       },
       error::kFileNotFound, "KORVANTA.EXE"},
      {"all but the last file", [](InstallerMachine& m) { fs::remove(m.source() / "KORVANTA.BAT"); },
       error::kFileNotFound, "KORVANTA.BAT"},
      {"DEMO-2.KOR and KORVANTA.BAT missing",
       [](InstallerMachine& m) {
         // Two files are missing, and the one earlier in the manifest must be reported.
         fs::remove(m.source() / "DEMO-2.KOR");
         fs::remove(m.source() / "KORVANTA.BAT");
       },
       error::kFileNotFound, "DEMO-2.KOR"},
      {"KORVANTE.OVL one byte longer",
       [](InstallerMachine& m) { write_host_file(m.source() / "KORVANTE.OVL", std::string(87024, 'x')); },
       error::kDamagedFile, "KORVANTE.OVL"},
      {"BESTELL.TXT one byte shorter",
       [](InstallerMachine& m) { write_host_file(m.source() / "BESTELL.TXT", std::string(1605, 'x')); },
       error::kDamagedFile, "BESTELL.TXT"},
      {"DEMO-1.KOR signed in lower case",
       [](InstallerMachine& m) { write_host_file(m.source() / "DEMO-1.KOR", "kor1" + std::string(280, 'x')); },
       error::kDamagedFile, "DEMO-1.KOR"},
      {"KORV_004.DAT with its own name at offset 0",
       [](InstallerMachine& m) {
         // 12 bytes of name and 58856 of filler make 58868; the name is there, but not at the
         // offset the manifest gives.
         write_host_file(m.source() / "KORV_004.DAT", "KORV_004.DAT" + std::string(58856, 'x'));
       },
       error::kDamagedFile, "KORV_004.DAT"},
      {"KORV_001.DAT with its own name at offset 7",
       [](InstallerMachine& m) {
         // 7 digits, 12 bytes of name and 57063 of filler make 57082 bytes.
         write_host_file(m.source() / "KORV_001.DAT", "1234567KORV_001.DAT" + std::string(57063, 'x'));
       },
       error::kDamagedFile, "KORV_001.DAT"},
      {"KORV_006.DAT, which the starter never checks, damaged",
       [](InstallerMachine& m) { write_host_file(m.source() / "KORV_006.DAT", std::string(53792, 'x')); },
       error::kDamagedFile, "KORV_006.DAT"},
      {"only the size and the text are examined",
       [](InstallerMachine& m) {
         std::string bytes(852, '\xFF');
         // Four bytes replace four, so the length stays 852; the other 848 bytes differ from the
         // generated pattern and must not matter.
         bytes.replace(0, 4, "KOR1");
         write_host_file(m.source() / "KORVANTA.DAT", bytes);
       },
       kPassed, "KORVANTA.BAT"},
      {"file number 1 left open by an abandoned step",
       [](InstallerMachine& m) { m.console->files.open_file(1, "KORV_003.DAT", FileMode::binary); }, kPassed,
       "KORVANTA.BAT"},
  };
  for (const VerifyCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerMachine machine;
    machine.write_source_set();
    item.change(machine);
    // The same starter size goes into manifest(), from which the files were written, so both sides
    // expect equal sizes.
    Installer installer(*machine.console, InstallerMachine::kStarterBytes);
    EXPECT_EQ(raised_error([&] { verify_source_set(installer); }), item.error);
    // Checked after a failure as well, since the name has to survive the error for the caller to
    // report it.
    EXPECT_EQ(installer.state.current_file, item.current_file);
    // A failure is handed to the caller as an error; the verification itself asks for no key.
    EXPECT_TRUE(machine.frontend.waits.empty());
  }
}

TEST(SourceVerification, AnInvalidSourceDriveEndsOnceAllFilesHavePassed) {
  InstallerMachine machine;
  machine.write_source_set();
  // Answers the end screen, which this path reaches from inside the verification.
  machine.type({key('x')});
  Installer installer(*machine.console, InstallerMachine::kStarterBytes);
  installer.state.invalid_source_drive = true;
  // Yellow on blue: 1 * 16 + 14 is 1E, the attribute expected on the message below.
  machine.console->text.set_colour(14, 1);
  EXPECT_THROW(verify_source_set(installer), ProgramEnded);
  // The last name in the manifest shows that the whole set was gone through before the drive mark
  // counted.
  EXPECT_EQ(installer.state.current_file, "KORVANTA.BAT");
  const Screen& end = machine.end_screen();
  // "Laufwerksnummer ungültig !" at row 22, column 3, in yellow on blue.
  EXPECT_EQ(end.row(22).substr(2, 26), "Laufwerksnummer ung\x81ltig !");
  EXPECT_EQ(end.colours(22, 3, 26), std::string(26, '\x1E'));
  EXPECT_EQ(end.row(24), testing::kPressAnyKeyRow);

  // With a damaged file the damage is what ends it.
  InstallerMachine damaged;
  damaged.write_source_set();
  // Removing the last file is the strictest case: the sixteen before it pass, and the error must
  // still come ahead of the drive mark.
  fs::remove(damaged.source() / "KORVANTA.BAT");
  Installer second(*damaged.console, InstallerMachine::kStarterBytes);
  second.state.invalid_source_drive = true;
  // No key is queued here, because the error leaves the verification before an end screen could
  // wait for one.
  EXPECT_THROW(verify_source_set(second), ErrorRaised);
}

}  // namespace
}  // namespace korvanta
