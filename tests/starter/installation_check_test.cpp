/*
 * Runs the installation check against a temporary drive and pins what it leaves behind: the error
 * number, the name of the file it had reached, and whether its file number is still open. Each
 * damage case starts from a full distribution, spoils it and lets run_check collect the results.
 * Two further tests cover the message for a read-only file and the files whose absence goes
 * unnoticed.
 */
#include "starter/installation_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/error.h"
#include "starter/error_messages.h"
#include "tests/starter/starter_test_machine.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

using testing::kPassed;
using testing::StarterMachine;

struct Outcome {
  uint16_t error = kPassed;
  std::string current_file;
  bool file_left_open = false;
};

Outcome run_check(StarterMachine& starter) {
  Outcome outcome;
  // The name is handed over by reference, so it still tells which file was being checked when an
  // error cuts the call short.
  outcome.error = raised_error([&] { check_installation(starter.console->files, outcome.current_file); });
  outcome.file_left_open = starter.console->files.is_open(kStarterFileNumber);
  return outcome;
}

TEST(InstallationCheck, ACompleteInstallationPasses) {
  StarterMachine starter;
  starter.install_distribution();
  const Outcome outcome = run_check(starter);
  EXPECT_EQ(outcome.error, kPassed);
  EXPECT_EQ(outcome.current_file, "BESTELL.TXT");  // the last of the ten
  EXPECT_FALSE(outcome.file_left_open);
}

// One way to spoil a good installation, with the three results expected from it.
struct DamageCase {
  std::string what;
  std::function<void(StarterMachine&)> damage;
  uint16_t error;
  std::string current_file;
  bool file_left_open;
};

TEST(InstallationCheck, TheFirstMissingOrDamagedFileStopsTheCheck) {
  // Rows that expect the file to stay open damage the text inside it, which can only be read after
  // opening. Missing files and wrong lengths are found before that, so nothing is open then. The
  // "kor1" row, for example, is 4 + 848 = 852 bytes long and fails on its lower-case signature
  // alone.
  const DamageCase kCases[] = {
      {"KORVANTA.OVL missing, so is every other file",
       [](StarterMachine& s) {
         // Only the names are used here, so the size passed as 0 plays no part.
         for (const auto& entry : make_manifest(0)) s.remove_file(std::string(entry.name));
       },
       error::kFileNotFound, "KORVANTA.OVL", false},
      {"KORVANTA.OVL missing", [](StarterMachine& s) { s.remove_file("KORVANTA.OVL"); }, error::kFileNotFound,
       "KORVANTA.OVL", false},
      {"KORVANTE.OVL one byte longer", [](StarterMachine& s) { s.write_file("KORVANTE.OVL", std::string(87024, 'x')); },
       error::kDamagedFile, "KORVANTE.OVL", false},
      {"KORVANTA.DAT signed in lower case",
       [](StarterMachine& s) { s.write_file("KORVANTA.DAT", "kor1" + std::string(848, 'x')); }, error::kDamagedFile,
       "KORVANTA.DAT", true},
      {"KORV_003.DAT with its name at offset 0",
       [](StarterMachine& s) { s.write_file("KORV_003.DAT", "KORV_003.DAT" + std::string(64824, 'x')); },
       error::kDamagedFile, "KORV_003.DAT", true},
      {"KORV_001.DAT holding the name of KORV_002.DAT",
       [](StarterMachine& s) { s.write_file("KORV_001.DAT", "KORV_002.DAT" + std::string(57070, 'x')); },
       error::kDamagedFile, "KORV_001.DAT", true},
      {"KORV_005.DAT with a lower-case own name",
       [](StarterMachine& s) { s.write_file("KORV_005.DAT", "1234567korv_005.dat" + std::string(58097, 'x')); },
       error::kDamagedFile, "KORV_005.DAT", true},
      {"KORVANTA.DAT read-only: the byte-access open is refused",
       [](StarterMachine& s) { s.make_read_only("KORVANTA.DAT"); }, error::kPathFileAccess, "KORVANTA.DAT", false},
      {"KORVANTA.DAT read-only and of the wrong size: the size is tested first",
       [](StarterMachine& s) {
         // The signature is right but the length is only 4 bytes. Write first, then protect: a
         // write to a file already set to read-only could be refused.
         s.write_file("KORVANTA.DAT", "KOR1");
         s.make_read_only("KORVANTA.DAT");
       },
       error::kDamagedFile, "KORVANTA.DAT", false},
      {"BESTELL.TXT missing after nine good files", [](StarterMachine& s) { s.remove_file("BESTELL.TXT"); },
       error::kFileNotFound, "BESTELL.TXT", false},
  };
  for (const DamageCase& item : kCases) {
    SCOPED_TRACE(item.what);
    // A fresh machine and folder for each row keep one row's damage out of the next.
    StarterMachine starter;
    starter.install_distribution();
    item.damage(starter);
    const Outcome outcome = run_check(starter);
    EXPECT_EQ(outcome.error, item.error);
    EXPECT_EQ(outcome.current_file, item.current_file);
    EXPECT_EQ(outcome.file_left_open, item.file_left_open);
  }
}

TEST(InstallationCheck, AReadOnlyFileEndsInTheUnspecifiedMessage) {
  StarterMachine starter;
  starter.install_distribution();
  starter.make_read_only("KORVANTA.DAT");
  const Outcome outcome = run_check(starter);
  // The refused open has no text of its own in the starter, so the general message appears,
  // without the file name.
  EXPECT_EQ(starter_error_message(outcome.error, outcome.current_file), " Nicht weiter spezifizierter Fehler ! ");
}

TEST(InstallationCheck, FilesTheStarterDoesNotCheckMayBeMissing) {
  StarterMachine starter;
  starter.install_distribution();
  // All five are removed together; a single one of them being looked at would turn the result into
  // an error.
  for (const char* name : {"KORV_006.DAT", "KORVANTA.EXE", "DEMO.EXE", "DEMO-1.KOR", "KORVANTA.BAT"}) {
    starter.remove_file(name);
  }
  EXPECT_EQ(run_check(starter).error, kPassed);
}

}  // namespace
}  // namespace korvanta
