// Drive Z: and the interpreter: beside the program first, then the installed
// bin folder; without either, DOS has no COMSPEC and one line says why.
#include "platform/dos/tools_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_environment.h"
#include "platform/machine/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

// Two of the prepared folders hold a runnable korvanta-command. The other three each fail
// differently: empty has no such entry, not_runnable has the file without an execute bit, and
// a_folder has a directory of that name.
class ToolsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = folder_.path();
    for (const char* folder : {"beside", "installed", "empty", "not_runnable"}) fs::create_directories(base_ / folder);
    for (const char* folder : {"beside", "installed"}) {
      std::ofstream(base_ / folder / "korvanta-command") << "#!/bin/sh\n";
      fs::permissions(base_ / folder / "korvanta-command", fs::perms(0755));
    }
    std::ofstream(base_ / "not_runnable/korvanta-command") << "data";
    fs::permissions(base_ / "not_runnable/korvanta-command", fs::perms(0644));
    // A directory normally carries execute bits, so looking at existence and permissions alone
    // would accept this one.
    fs::create_directories(base_ / "a_folder/korvanta-command");
  }
  std::string at(const char* name) const { return (base_ / name).string(); }

  TempFolder folder_{"korvanta-tools"};
  fs::path base_;
};

TEST_F(ToolsFolderTest, TheProgramsOwnFolderComesFirstThenTheInstalledOne) {
  struct Case {
    const char* own;
    const char* installed;
    const char* chosen;
    bool found;
  };
  // When neither place has a runnable interpreter, the program's own folder is still returned,
  // with found false: not_runnable and a_folder give not_runnable.
  const Case kCases[] = {
      {"beside", "installed", "beside", true},
      {"empty", "installed", "installed", true},
      {"not_runnable", "installed", "installed", true},
      {"a_folder", "installed", "installed", true},
      {"empty", "empty", "empty", false},
      {"empty", "", "empty", false},
      {"not_runnable", "a_folder", "not_runnable", false},
  };
  for (const Case& c : kCases) {
    // Starts as the opposite of the expected answer, so a call that leaves found unset fails the
    // check below.
    bool found = !c.found;
    // An empty name stays an empty string, because at() would join it to base_ and name the base
    // folder instead.
    const std::string installed = *c.installed == '\0' ? std::string{} : at(c.installed);
    EXPECT_EQ(choose_tools_folder(at(c.own), installed, found), at(c.chosen)) << c.own << " / " << c.installed;
    EXPECT_EQ(found, c.found) << c.own << " / " << c.installed;
  }
}

TEST_F(ToolsFolderTest, WithoutTheInterpreterComspecGoesAndOneLineSaysWhere) {
  std::unique_ptr<Machine> machine = make_test_machine();
  DosState& dos = machine->state().dos;

  // Z: with the interpreter: nothing to say, COMSPEC stays.
  map_drive_folder(dos, kDriveZ, at("beside"));
  EXPECT_EQ(check_interpreter(*machine), "");
  EXPECT_EQ(dos_environment_value(*machine, kComspecVariable), std::string(kDefaultComspec));

  // Z: without it: COMSPEC is taken out, and the line names the folders.
  map_drive_folder(dos, kDriveZ, at("empty"));
  // The call also changes the environment, so COMSPEC is looked at only after it.
  const std::string line = check_interpreter(*machine);
  // The folder named is program_folder(), not the one Z: was just mapped to.
  EXPECT_TRUE(
      line.starts_with("the command interpreter 'korvanta-command' is missing: looked for it in " + program_folder()))
      << line;
  EXPECT_NE(line.find("COMSPEC is left unset"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_EQ(dos_environment_value(*machine, kComspecVariable), std::nullopt);

  // A COMSPEC the user changed is theirs: left alone.
  ASSERT_TRUE(set_dos_environment_value(*machine, kComspecVariable, "C:\\OWN.COM"));
  // Z: still points at the empty folder, so the silence here comes from the changed COMSPEC and
  // not from an interpreter being found.
  EXPECT_EQ(check_interpreter(*machine), "");
  EXPECT_EQ(dos_environment_value(*machine, kComspecVariable), std::string("C:\\OWN.COM"));
}

}  // namespace
}  // namespace korvanta
