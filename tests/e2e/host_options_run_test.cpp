// The four programs answer a sole --help or --version for the host, before
// any machine is made; with other words the same options go to DOS.
#include <gtest/gtest.h>

#include <filesystem>

#include "korvanta_version.h"
#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

struct Program {
  const char* name;
  const char* path;
};
const Program kPrograms[] = {{"korvanta", KORVANTA_STARTER_PROGRAM},
                             {"korvanta-installer", KORVANTA_INSTALLER_PROGRAM},
                             {"korvanta-command", KORVANTA_COMMAND_PROGRAM},
                             {"korvanta-mkdist", KORVANTA_MKDIST_PROGRAM}};

TEST(HostOptionsRun, EachProgramAnswersASoleHelpAndVersionWithoutMakingAMachine) {
  for (const Program& program : kPrograms) {
    TempFolder prefix;
    ProgramRun version = run_program({program.path, {"--version"}, "", {{"KORVANTA_PREFIX", prefix.path()}}});
    EXPECT_EQ(version.exit_status, 0) << program.name;
    EXPECT_EQ(version.out, std::string(program.name) + " (KORVANTA delivery kit) " + kKorvantaVersion + "\n");
    EXPECT_EQ(version.err, "") << program.name;

    ProgramRun help = run_program({program.path, {"--help"}, "", {{"KORVANTA_PREFIX", prefix.path()}}});
    EXPECT_EQ(help.exit_status, 0) << program.name;
    EXPECT_TRUE(help.out.starts_with("Usage: " + std::string(program.name))) << help.out;
    EXPECT_EQ(help.out.find("==="), std::string::npos) << "no transcript: " << help.out;
    EXPECT_EQ(help.err, "") << program.name;
    // No drive C: was made: the machine never started.
    EXPECT_FALSE(fs::exists(prefix.path() + "/drive_c")) << program.name;
  }
}

TEST(HostOptionsRun, AmongOtherWordsTheOptionsGoToDos) {
  // The interpreter echoes them as DOS gave them.
  ProgramRun run = run_program({KORVANTA_COMMAND_PROGRAM, {"/C", "ECHO", "--help", "--version"}, "", {}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const std::vector<std::string> rows = last_rows(run);
  ASSERT_FALSE(rows.empty()) << run.out;
  bool echoed = false;
  for (const std::string& row : rows) echoed |= row.starts_with("--help --version ");
  EXPECT_TRUE(echoed) << run.out;
  EXPECT_EQ(run.out.find("Usage:"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace korvanta::e2e
