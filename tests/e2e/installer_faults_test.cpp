// The installer headless against failing drives: a diskette taken out
// during the copies, a target disk that refuses a write, is full or
// write-protected, a COPY killed before its copy was in place, a file
// where the installation folder belongs; and the break keys at every
// prompt. (A disk that passes the free-space check always holds the
// delivered set, see delivered_kit_test.cpp.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kStartLine = "  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA";

// Verification opens each of the seventeen files once and ten of them once
// more; each copy step then opens its file for the presence check and
// COPY opens it again. So copy step k's presence check is open 26 + 2k.
std::string presence_check_of_step(int step) {
  const int open = 26 + 2 * step;
  return "not_ready:" + std::to_string(open) + "-" + std::to_string(open);
}

std::string progress(const std::string& name) {
  return "  Datei " + name + std::string(12 - name.size(), ' ') + " in Verzeichnis C:\\KORVANTA kopiert";
}

bool installed(const InstallerSite& site) {
  for (const SourceFile& file : source_files()) {
    const std::string copy = site.drive_c() + (file.into_root ? "/" : "/KORVANTA/") + file.name;
    if (!fs::exists(copy) || read_host_file(copy) != read_host_file(site.source() + "/" + file.name)) return false;
  }
  return true;
}

TEST(InstallerFaults, TheDisketteNotReadyForACopyStepIsAskedAboutAndJRepeatsIt) {
  InstallerSite site;
  ProgramRun run = site.run("c Enter C-c C-Break j x", {{"KORVANTA_FAULT_A", presence_check_of_step(3)}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 7u) << run.out;
  const auto& prompt = points[2].lines;
  ASSERT_EQ(prompt.size(), 25u);
  EXPECT_EQ(prompt[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(prompt[9], framed("  Verzeichnis C:\\KORVANTA erstellt", 2));
  EXPECT_EQ(prompt[11], framed(progress("KORVANTA.EXE"), 2));
  EXPECT_EQ(prompt[12], framed(progress("KORVANTA.OVL"), 2));
  EXPECT_EQ(prompt[13], kFrameSide);
  // Neither break key answered the prompt.
  EXPECT_EQ(points[3].lines[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(points[4].lines[21], framed(kDiskettePrompt, 3));
  const auto& end = points[6].lines;
  EXPECT_EQ(end[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

TEST(InstallerFaults, NAtTheDiskettePromptEndsWithThePromptStanding) {
  InstallerSite site;
  ProgramRun run = site.run("c Enter n x", {{"KORVANTA_FAULT_A", presence_check_of_step(1)}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto rows = last_rows(run);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(rows[23], kPressAnyKeyRow);
  EXPECT_EQ(rows[11], kFrameSide);
  EXPECT_TRUE(fs::is_directory(site.drive_c() + "/KORVANTA"));
  EXPECT_TRUE(fs::is_empty(site.drive_c() + "/KORVANTA"));
}

TEST(InstallerFaults, ACopyThatCopyRefusedIsNotReportedAsCopied) {
  InstallerSite site;
  // The first file COPY creates on C: cannot be written (a write fault);
  // COPY says so on the screen and ends. The installer asks, and J copies
  // it again.
  ProgramRun run = site.run("c Enter j x", {{"KORVANTA_FAULT_C", "media_error:1-1"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 5u) << run.out;
  const auto& prompt = points[2].lines;
  ASSERT_EQ(prompt.size(), 25u);
  EXPECT_EQ(prompt[21], framed(kDiskettePrompt, 3));
  EXPECT_EQ(utf8_length(prompt[11]), 80u);
  EXPECT_EQ(prompt[11].find("kopiert"), std::string::npos) << prompt[11];
  EXPECT_EQ(points[4].lines[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

struct MetCase {
  const char* what;
  const char* fault_c;
  bool folder_there;    // \KORVANTA is there already
  const char* keys;     // the folder dialog, where it comes, gets ENTER
  std::string message;  // row 22 at the end, from column 3
};

TEST(InstallerFaults, WhatTheCopyMetDecidesTheMessage) {
  const MetCase kCases[] = {
      // "Festplatte hat nicht genügend freien Speicherplatz. Programm abgebrochen !"
      {"a full disk", "disk_full:1-1", false, "c Enter x",
       "Festplatte hat nicht gen\xC3\xBCgend freien Speicherplatz. Programm abgebrochen !"},
      // "Festplatte ist schreibgeschützt. Programm abgebrochen !"
      {"a write-protected disk", "write_protected", true, "c Enter Enter x",
       "Festplatte ist schreibgesch\xC3\xBCtzt. Programm abgebrochen !"},
      // The folder cannot be made there, and no folder of its name is there.
      {"a write-protected disk without the folder", "write_protected", false, "c Enter Enter x",
       "Programm abgebrochen !"},
  };
  for (const MetCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerSite site;
    if (item.folder_there) fs::create_directories(site.drive_c() + "/KORVANTA");
    ProgramRun run = site.run(item.keys, {{"KORVANTA_FAULT_C", item.fault_c}});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    auto rows = last_rows(run);
    ASSERT_EQ(rows.size(), 25u) << run.out;
    EXPECT_EQ(rows[21], framed(item.message, 3));
    EXPECT_EQ(rows[23], kPressAnyKeyRow);
    EXPECT_EQ(rows[11].find("kopiert"), std::string::npos) << rows[11];
    EXPECT_EQ(run.out.find(kDiskettePrompt), std::string::npos) << "no question to repeat the step";
    EXPECT_FALSE(fs::exists(site.drive_c() + "/KORVANTA/KORVANTA.EXE"));
  }
}

// The installer with its keys on a pipe, typed while it runs, and its
// transcript read as it comes.
class LiveInstaller {
 public:
  explicit LiveInstaller(const InstallerSite& site) {
    int keys[2];
    int screen[2];
    if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(screen, O_CLOEXEC) != 0) return;
    const std::string prefix = "KORVANTA_PREFIX=" + site.prefix();
    const std::string err = site.folder() + "/live-err.txt";
    pid_ = fork();
    if (pid_ == 0) {
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err_fd < 0 || dup2(keys[0], 0) < 0 || dup2(screen[1], 1) < 0 || dup2(err_fd, 2) < 0 ||
          chdir(site.source().c_str()) != 0) {
        _exit(126);
      }
      const char* env[] = {prefix.c_str(), "KORVANTA_FRONTEND=headless", "KORVANTA_CLOCK=virtual", "PATH=/usr/bin:/bin",
                           nullptr};
      execle(KORVANTA_INSTALLER_PROGRAM, "korvanta-installer", static_cast<char*>(nullptr), env);
      _exit(127);
    }
    close(keys[0]);
    close(screen[1]);
    keys_ = keys[1];
    screen_ = screen[0];
  }
  ~LiveInstaller() {
    if (keys_ >= 0) close(keys_);
    if (screen_ >= 0) close(screen_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  LiveInstaller(const LiveInstaller&) = delete;
  LiveInstaller& operator=(const LiveInstaller&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }

  void type(const std::string& keys) { ASSERT_EQ(write(keys_, keys.data(), keys.size()), ssize_t(keys.size())); }

  // Reads the transcript until it holds `text` after what was read before
  // (false when the installer ended or a minute passed first).
  bool read_until(const std::string& text) {
    const size_t from = out_.size();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (out_.find(text, from) != std::string::npos) return true;
      pollfd ready{screen_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = read(screen_, buffer, sizeof buffer);
      if (got <= 0) return out_.find(text, from) != std::string::npos;
      out_.append(buffer, static_cast<size_t>(got));
    }
    return false;
  }

  // Closes the keys and waits for the end; the exit status, or -1.
  int finish() {
    close(keys_);
    keys_ = -1;
    read_until("\n=== never ===");
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int screen_ = -1;
  std::string out_;
};

// Over an installation whose KORVANTA.EXE is damaged but of the right size,
// the COPY of KORVANTA.EXE dies before its copy is in place: a limit on the
// size of the files the installer's children may write (RLIMIT_FSIZE, set
// on the running installer from outside) kills it with SIGXFSZ while it
// writes its temporary. The old file stays; only the COPY's end tells.
TEST(InstallerFaults, ACopyKilledBeforeItsRenameIsAFailedStepAndJInstallsTheRightFile) {
  InstallerSite site;
  ASSERT_EQ(site.run("c Enter x").exit_status, 0);
  const std::string starter = site.drive_c() + "/KORVANTA/KORVANTA.EXE";
  const std::string zeros(fs::file_size(starter), '\0');
  write_host_file(starter, zeros);

  // A key's point shows the screen it was typed at: the drive prompt,
  // once the installer's machine is made (the limit would stop that).
  LiveInstaller installer(site);
  ASSERT_GT(installer.pid(), 0);
  installer.type("c ");
  ASSERT_TRUE(installer.read_until(kDrivePrompt)) << installer.out();
  const rlimit small{4096, RLIM_INFINITY};  // the soft limit only: it can be lifted again
  const rlimit no_core{0, RLIM_INFINITY};
  ASSERT_EQ(prlimit(installer.pid(), RLIMIT_FSIZE, &small, nullptr), 0);
  ASSERT_EQ(prlimit(installer.pid(), RLIMIT_CORE, &no_core, nullptr), 0);
  // The introduction page, the folder dialog; Y answers no prompt, but its
  // point shows the screen after the killed COPY.
  installer.type("Enter Enter y ");
  ASSERT_TRUE(installer.read_until(kDiskettePrompt)) << "the killed COPY's step asks to repeat it:\n"
                                                     << installer.out();
  EXPECT_EQ(installer.out().find(kSuccessBand), std::string::npos);
  const auto asked = transcript_points(installer.out());
  ASSERT_FALSE(asked.empty());
  ASSERT_EQ(asked.back().lines.size(), 25u);
  EXPECT_EQ(asked.back().lines[11], kFrameSide) << "KORVANTA.EXE is not reported as copied";
  EXPECT_EQ(read_host_file(starter), zeros) << "the old file stayed";

  const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(prlimit(installer.pid(), RLIMIT_FSIZE, &none, nullptr), 0);
  installer.type("j x ");
  EXPECT_EQ(installer.finish(), 0);
  const auto points = transcript_points(installer.out());
  ASSERT_FALSE(points.empty());
  ASSERT_EQ(points.back().lines.size(), 25u);
  EXPECT_EQ(points.back().lines[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site)) << "the repeated step copied the right KORVANTA.EXE";
}

TEST(InstallerFaults, AFileNamedKorvantaInTheRootIsLeftUntouched) {
  InstallerSite site;
  fs::create_directories(site.drive_c());
  write_host_file(site.drive_c() + "/KORVANTA", "the user's own file");
  ProgramRun run = site.run("c Enter Enter x");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 5u) << run.out;
  EXPECT_EQ(points[2].lines[21], framed(kFolderExists, 3));
  const auto& end = points[4].lines;
  EXPECT_EQ(end[21], framed("Programm abgebrochen !", 3));
  EXPECT_EQ(end[23], kPressAnyKeyRow);
  EXPECT_EQ(read_host_file(site.drive_c() + "/KORVANTA"), "the user's own file");
  EXPECT_FALSE(fs::exists(site.drive_c() + "/KORVANTA.BAT"));
}

TEST(InstallerFaults, BreakKeysAtEveryPromptChangeNothing) {
  InstallerSite site;
  ASSERT_EQ(site.run("c Enter x").exit_status, 0);
  // A second installation: the drive prompt, the introduction page, the
  // folder-exists dialog and the end screen each get both break keys first.
  ProgramRun run = site.run("C-c C-Break c C-c C-Break Enter C-c C-Break Enter C-c C-Break x");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 13u) << run.out;
  EXPECT_EQ(points[12].head, "=== 0013 end ===");
  EXPECT_EQ(points[8].lines[21], framed(kFolderExists, 3));
  EXPECT_EQ(points[12].lines[21], framed(kStartLine, 2));
  EXPECT_TRUE(installed(site));
}

}  // namespace
}  // namespace korvanta::e2e
