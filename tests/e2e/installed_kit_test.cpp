// The kit as `cmake --install` (and `make install`) lays it out under a
// DESTDIR: the programs, the sample distribution, the man pages and the
// docs; an installation run with the installed programs only, from a copy
// of the installed distribution; and an installer copied away from its
// interpreter.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// "D U R C H G E F Ü H R T"

// One installation of the build under a DESTDIR of its own, shared by the
// tests of this file.
class InstalledKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    destdir_ = new TempFolder;
    install_status_ = install_into(destdir_->path());
  }
  // Installs the build under `destdir` as `make install` does (stripped),
  // keeping the manifest of what it put as destdir/manifest.txt. The build
  // folder has one manifest, so installations take turns.
  static int install_into(const std::string& destdir) {
    const std::string build = KORVANTA_BUILD_FOLDER;
    const std::string command = "flock '" + build + "/install.lock' sh -c \"DESTDIR='" + destdir +
                                "' '" KORVANTA_CMAKE "' --install '" + build + "' --strip && cp '" + build +
                                "/install_manifest.txt' '" + destdir + "/manifest.txt'\" >'" + destdir +
                                "/install.log' 2>&1";
    return std::system(command.c_str());
  }
  static void TearDownTestSuite() {
    delete destdir_;
    destdir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(WIFEXITED(install_status_) && WEXITSTATUS(install_status_) == 0)
        << read_host_file(destdir_->path() + "/install.log");
  }

  static std::string root() { return destdir_->path() + KORVANTA_INSTALL_PREFIX; }

  // Runs `program` in `folder` with `keys`, drive C: under `prefix`.
  static ProgramRun run_in(const std::string& folder, const std::string& program, const std::string& keys,
                           const std::string& prefix, std::vector<std::string> arguments = {}) {
    return run_program({program, std::move(arguments), keys, {{"KORVANTA_PREFIX", prefix}}}, folder);
  }

  static TempFolder* destdir_;
  static int install_status_;
};

TempFolder* InstalledKit::destdir_ = nullptr;
int InstalledKit::install_status_ = -1;

TEST_F(InstalledKit, LaysOutProgramsDistributionManPagesAndDocs) {
  for (const char* program : {"korvanta", "korvanta-installer", "korvanta-command", "korvanta-mkdist"}) {
    const fs::path path = fs::path(root()) / "bin" / program;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    const std::string symbols = "readelf -S --wide '" + path.string() + "' | grep -q '[.]symtab'";
    EXPECT_NE(std::system(symbols.c_str()), 0) << path << " keeps its symbol table";
  }
  for (const SourceFile& file : source_files()) {
    EXPECT_TRUE(fs::is_regular_file(root() + "/share/korvanta/dist/" + file.name)) << file.name;
  }
  for (const char* page : {"man1/korvanta.1.gz", "man1/korvanta-installer.1.gz", "man1/korvanta-command.1.gz",
                           "man1/korvanta-mkdist.1.gz", "man5/korvanta.conf.5.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(root() + "/share/man/" + page)) << page;
  }
  // Every link of the installed README leads to an installed file.
  const std::string doc = root() + "/share/doc/korvanta/";
  std::ifstream readme_file(doc + "README.md");
  const std::string readme((std::istreambuf_iterator<char>(readme_file)), std::istreambuf_iterator<char>());
  const std::regex link(R"(\]\(([^)#:]+)\))");
  int links = 0;
  for (std::sregex_iterator it(readme.begin(), readme.end(), link), end; it != end; ++it, ++links) {
    EXPECT_TRUE(fs::is_regular_file(doc + (*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_GE(links, 4) << "the README links the settings, the decisions, the architecture and the pictures";
  EXPECT_TRUE(fs::is_regular_file(doc + "docs/settings.md"));
  // Nothing of the tests is installed.
  EXPECT_FALSE(fs::exists(root() + "/bin/console_probe"));
  EXPECT_FALSE(fs::exists(root() + "/bin/e2e_tests"));
}

TEST_F(InstalledKit, UninstallingRemovesEverythingTheInstallationPut) {
  TempFolder destdir;
  ASSERT_EQ(install_into(destdir.path()), 0) << "see " << destdir.path() << "/install.log";
  const std::string command = "DESTDIR='" + destdir.path() + "' '" KORVANTA_SOURCE_FOLDER "/scripts/uninstall.sh' '" +
                              destdir.path() + "/manifest.txt' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(destdir.path() + KORVANTA_INSTALL_PREFIX)) {
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " is left";
    EXPECT_EQ(entry.path().filename().string().find("korvanta"), std::string::npos) << entry.path() << " is left";
  }
}

TEST_F(InstalledKit, InstallsTheKitWithTheInstalledProgramsFromACopyOfTheDistribution) {
  TempFolder work;
  const std::string diskette = work.path() + "/diskette";
  fs::copy(root() + "/share/korvanta/dist", diskette);
  ProgramRun run = run_in(diskette, root() + "/bin/korvanta-installer", "c Enter x", work.path() + "/prefix");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> rows = last_rows(run);
  ASSERT_EQ(rows.size(), 25u) << run.out;
  EXPECT_EQ(rows[9], framed(kSuccessBand, 2));
  const std::string drive_c = work.path() + "/prefix/drive_c";
  EXPECT_TRUE(fs::is_regular_file(drive_c + "/KORVANTA.BAT"));
  for (const SourceFile& file : source_files()) {
    if (file.into_root) continue;
    EXPECT_EQ(fs::file_size(drive_c + "/KORVANTA/" + file.name), fs::file_size(diskette + "/" + file.name))
        << file.name;
  }
}

TEST_F(InstalledKit, AnInstallerWithoutItsInterpreterSaysWhatIsMissingAndWhere) {
  TempFolder work;
  const std::string lonely = work.path() + "/alone";
  fs::create_directories(lonely);
  fs::copy_file(root() + "/bin/korvanta-installer", lonely + "/korvanta-installer");
  const std::string diskette = work.path() + "/diskette";
  fs::copy(root() + "/share/korvanta/dist", diskette);
  if (fs::exists(fs::path(KORVANTA_INSTALLED_BIN) / "korvanta-command")) {
    GTEST_SKIP() << "this machine has the kit installed in " KORVANTA_INSTALLED_BIN;
  }
  // The first copy step cannot start the interpreter: the diskette prompt;
  // n ends the installation on the end screen.
  ProgramRun run = run_in(diskette, lonely + "/korvanta-installer", "c Enter n x", work.path() + "/prefix");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "korvanta-installer: the command interpreter 'korvanta-command' is missing: looked for it in " +
                         lonely +
                         " and in " KORVANTA_INSTALLED_BIN "; COMSPEC is left unset, so no DOS command can run\n");
  bool prompted = false;
  for (const TranscriptPoint& point : transcript_points(run.out)) {
    for (const std::string& row : point.lines) prompted |= row.find(kDiskettePrompt) != std::string::npos;
  }
  EXPECT_TRUE(prompted) << run.out;
  EXPECT_FALSE(fs::exists(work.path() + "/prefix/drive_c/KORVANTA.BAT"));
}

}  // namespace
}  // namespace korvanta::e2e
