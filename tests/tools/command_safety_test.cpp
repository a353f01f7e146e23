// The interpreter against races, kills, guests and odd input: programs
// start from the folder the no-follow walk opened, COPY replaces its target
// only once the copy is whole, only programs of the kit reach the machine,
// a program a signal ended is reported, batch files run whole or not at
// all, and COPY reads the console and refuses the ports. Each test runs the
// built interpreter as a child process on a fresh headless machine whose
// drives are temporary folders.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hang, never a measure of speed.
constexpr int kGiveUpMs = 30'000;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, mode);
}

// The names in a folder, DOS-visible or not.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Ended {
  int status = -1;        // exit status, or -1
  int signal = 0;         // the signal that ended it, or 0
  std::string transcript;
  std::string err;
};

class CommandSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    for (const char* folder : {"a", "c/KORVANTA", "prefix", "outside"}) fs::create_directories(root_ / folder);
    environment_ = {
        {"KORVANTA_PREFIX", (root_ / "prefix").string()},
        {"KORVANTA_DRIVE_A", (root_ / "a").string()},
        {"KORVANTA_DRIVE_C", (root_ / "c").string()},
        {"KORVANTA_FRONTEND", "headless"},
        {"KORVANTA_CLOCK", "virtual"},
        {"PATH", "/usr/bin:/bin"},
    };
  }
  void TearDown() override {
    if (child_ > 0) stop(SIGKILL);
  }

  fs::path a() const { return root_ / "a"; }
  fs::path c() const { return root_ / "c"; }
  fs::path outside() const { return root_ / "outside"; }

  // Starts the interpreter in A:\ with `arguments`, in a process group of
  // its own, as a terminal's session would hold it.
  void start(const std::vector<std::string>& arguments, const std::string& keys = "") {
    write_file(root_ / "keys.txt", keys);
    std::vector<std::string> strings = {KORVANTA_COMMAND_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> variables;
    for (const auto& [name, value] : environment_) variables.push_back(name + "=" + value);
    const std::string keys_file = (root_ / "keys.txt").string();
    const std::string out_file = (root_ / "out.txt").string();
    const std::string err_file = (root_ / "err.txt").string();
    const std::string start_folder = a().string();
    child_ = fork();
    if (child_ == 0) {
      setpgid(0, 0);
      std::vector<char*> argv;
      for (auto& s : strings) argv.push_back(s.data());
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (auto& v : variables) envp.push_back(v.data());
      envp.push_back(nullptr);
      const int in = open(keys_file.c_str(), O_RDONLY);
      const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(start_folder.c_str()) != 0) {
        _exit(126);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    setpgid(child_, child_);
  }
  Ended wait_for_end() {
    Ended ended;
    int status = 0;
    if (child_ > 0 && waitpid(child_, &status, 0) == child_) {
      if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    }
    child_ = -1;
    ended.transcript = read_file(root_ / "out.txt");
    ended.err = read_file(root_ / "err.txt");
    return ended;
  }
  Ended run(const std::vector<std::string>& arguments, const std::string& keys = "") {
    start(arguments, keys);
    return wait_for_end();
  }
  // Signals the whole process group, as a closed terminal does.
  Ended stop(int signal) {
    kill(-child_, signal);
    return wait_for_end();
  }

  TempFolder temp_{"korvanta-command-safety"};
  fs::path root_;
  std::map<std::string, std::string> environment_;
  pid_t child_ = -1;
};

// The last end point's screen rows, trimmed, one per line.
std::string end_rows(const std::string& transcript) {
  const size_t point = transcript.rfind(" end ===\n");
  if (point == std::string::npos) return {};
  std::istringstream lines(transcript.substr(point + 9));
  std::string rows;
  for (std::string row; std::getline(lines, row);) {
    const size_t end = row.find_last_not_of(' ');
    rows += (end == std::string::npos ? std::string() : row.substr(0, end + 1)) + "\n";
  }
  return rows;
}

TEST_F(CommandSafety, AProgramInAFolderSwappedForALinkNeverStartsTheOutsideProgram) {
  // C:\SUB\PROG.EXE counts its starts; the outside one leaves a mark.
  const fs::path inside_count = root_ / "inside.txt";
  const fs::path outside_mark = root_ / "outside.txt";
  fs::create_directories(c() / "SUB");
  write_file(c() / "SUB" / "PROG.EXE", "#!/bin/sh\necho >> '" + inside_count.string() + "'\n", fs::perms(0755));
  write_file(outside() / "PROG.EXE", "#!/bin/sh\necho >> '" + outside_mark.string() + "'\n", fs::perms(0755));
  fs::create_directory_symlink(outside(), c() / "sub-link");
  // A batch file that starts SUB\PROG.EXE again and again, for ever.
  std::string lines = "@ECHO OFF\r\nC:\r\n";
  for (int i = 0; i < 50; ++i) lines += "SUB\\PROG.EXE\r\n";
  write_file(c() / "SCHLEIFE.BAT", lines + "SCHLEIFE\r\n");

  start({"/C", "C:\\SCHLEIFE"});
  // The folder and the link trade places, each exchange atomic, for three
  // seconds: every start finds SUB as one or the other.
  int swaps = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  const std::string sub = (c() / "SUB").string();
  const std::string link = (c() / "sub-link").string();
  while (std::chrono::steady_clock::now() < until) {
    ASSERT_EQ(renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
    ++swaps;
  }
  stop(SIGKILL);
  if (fs::is_symlink(c() / "SUB")) {
    ASSERT_EQ(renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
  }
  const std::string starts = read_file(inside_count);
  EXPECT_GT(starts.size(), 10u) << "the loop ran the program inside the drive";
  EXPECT_GT(swaps, 1000);
  EXPECT_FALSE(fs::exists(outside_mark)) << read_file(outside_mark).size()
                                         << " starts of the program outside the drive";
}

TEST_F(CommandSafety, OnlyAProgramOfTheKitGetsTheMachinesDescriptor) {
  // A guest: writes down its open descriptors' targets and its environment.
  const fs::path seen = root_ / "seen.txt";
  write_file(a() / "ZEIGE.COM",
             "#!/bin/sh\n{ for f in /proc/$$/fd/*; do readlink \"$f\"; done; env; } > '" + seen.string() + "'\n",
             fs::perms(0755));
  // A kit program: the interpreter itself as a host program on the drive.
  fs::copy_file(KORVANTA_COMMAND_PROGRAM, a() / "KOMMANDO.COM");
  write_file(a() / "LAUF.BAT", "@ECHO OFF\r\nZEIGE\r\nKOMMANDO /C ECHO Mitglied\r\n");

  const Ended ended = run({"/C", "LAUF"});
  EXPECT_EQ(ended.status, 0) << ended.err;
  const std::string report = read_file(seen);
  ASSERT_FALSE(report.empty()) << "the guest ran";
  EXPECT_EQ(report.find("korvanta-machine"), std::string::npos) << report;
  EXPECT_EQ(report.find("KORVANTA_MACHINE_FD"), std::string::npos) << report;
  EXPECT_NE(report.find("KORVANTA_DRIVE_C="), std::string::npos) << "the rest of the environment stays";
  // The kit program joined the machine: its line is on this session's screen.
  EXPECT_EQ(end_rows(ended.transcript).substr(0, 10), "Mitglied\n\n") << ended.transcript;
}

struct FullDisk {
  const char* name;
  const char* value;
};

TEST_F(CommandSafety, AReinstallOnAFullDiskLeavesThePreviousStarter) {
  std::string starter(5000, 'n');
  write_file(a() / "KORVANTA.EXE", starter, fs::perms(0755));
  const std::string working = "#!/bin/sh\necho the working installation\n";
  for (const FullDisk& full : {FullDisk{"KORVANTA_DRIVE_C_FREE", "1000"}, FullDisk{"KORVANTA_FAULT_C", "disk_full"}}) {
    SCOPED_TRACE(std::string(full.name) + "=" + full.value);
    write_file(c() / "KORVANTA" / "KORVANTA.EXE", working, fs::perms(0755));
    environment_[full.name] = full.value;
    const Ended ended = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
    environment_.erase(full.name);
    // "Nicht genügend Speicherplatz auf dem Datenträger"
    EXPECT_TRUE(end_rows(ended.transcript).starts_with(
        "Nicht gen\xC3\xBCgend Speicherplatz auf dem Datentr\xC3\xA4ger\n"))
        << ended.transcript;
    EXPECT_EQ(read_file(c() / "KORVANTA" / "KORVANTA.EXE"), working);
    EXPECT_EQ(names_in(c() / "KORVANTA"), std::vector<std::string>{"KORVANTA.EXE"}) << "no temporary stays";
  }
}

TEST_F(CommandSafety, AHardLinkAsTargetIsReplacedNotWrittenThrough) {
  write_file(a() / "KORVANTA.EXE", "the new starter");
  write_file(outside() / "elsewhere.txt", "a file outside the drive");
  fs::create_hard_link(outside() / "elsewhere.txt", c() / "KORVANTA" / "KORVANTA.EXE");
  const Ended ended = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
  EXPECT_EQ(ended.status, 0) << ended.transcript;
  EXPECT_EQ(read_file(c() / "KORVANTA" / "KORVANTA.EXE"), "the new starter");
  EXPECT_EQ(read_file(outside() / "elsewhere.txt"), "a file outside the drive");
  EXPECT_EQ(fs::hard_link_count(outside() / "elsewhere.txt"), 1u);
}

// Starts a COPY of a large file onto an existing target and waits until its
// temporary appears in the target folder, so that the copy is under way.
class StoppedCopy : public CommandSafety {
 protected:
  void start_long_copy() {
    const int source = open((a() / "GROSS.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(source, 0);
    ASSERT_EQ(ftruncate(source, off_t{512} << 20), 0);   // 512 MiB, sparse
    close(source);
    write_file(c() / "KORVANTA" / "GROSS.DAT", "the old file");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A file made or written in the folder: the copy is under way.
    ASSERT_GE(inotify_add_watch(watch, (c() / "KORVANTA").c_str(), IN_CREATE | IN_MODIFY), 0);
    start({"/C", "COPY GROSS.DAT C:\\KORVANTA> NUL"});
    pollfd ready{watch, POLLIN, 0};
    const int events = poll(&ready, 1, kGiveUpMs);
    close(watch);
    ASSERT_EQ(events, 1) << "the copy began";
  }
};

TEST_F(StoppedCopy, ACopyKilledWithItsProcessGroupLeavesTheOldTarget) {
  start_long_copy();
  const Ended killed = stop(SIGKILL);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(read_file(c() / "KORVANTA" / "GROSS.DAT"), "the old file");
  // The next COPY into the folder clears what the killed one left.
  write_file(a() / "KLEIN.DAT", "klein");
  EXPECT_EQ(run({"/C", "COPY KLEIN.DAT C:\\KORVANTA> NUL"}).status, 0);
  EXPECT_EQ(names_in(c() / "KORVANTA"), (std::vector<std::string>{"GROSS.DAT", "KLEIN.DAT"}));
}

TEST_F(StoppedCopy, TermHupAndIntEndTheInterpreterWithoutATemporary) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    start_long_copy();
    const Ended ended = stop(signal);
    EXPECT_EQ(ended.signal, signal) << "ended as the signal ends a program";
    EXPECT_EQ(read_file(c() / "KORVANTA" / "GROSS.DAT"), "the old file");
    EXPECT_EQ(names_in(c() / "KORVANTA"), std::vector<std::string>{"GROSS.DAT"});
  }
}

TEST_F(CommandSafety, AProgramThatASignalEndedIsReported) {
  write_file(a() / "STIRB.COM", "#!/bin/sh\nkill -SEGV $$\n", fs::perms(0755));
  const Ended ended = run({"/C", "STIRB"});
  EXPECT_EQ(ended.status, 128 + SIGSEGV) << "the exit code says how it ended";
  EXPECT_TRUE(end_rows(ended.transcript).starts_with("Programm abgebrochen - STIRB.COM\n")) << ended.transcript;
  EXPECT_NE(ended.err.find("STIRB.COM ended by signal 11 (SIGSEGV"), std::string::npos) << ended.err;
  EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << "one line: " << ended.err;
}

TEST_F(CommandSafety, ABatchFileRunsWholeOrIsRefusedWhole) {
  struct Case { const char* what; size_t filler_bytes; const char* first_row; };
  // Each filler line is a REM of 100 bytes; the last line says it ran.
  const Case kCases[] = {
      {"just under 1 MiB", 10'400 * 100, "zuletzt"},
      {"over 1 MiB", 10'500 * 100, "Stapeldatei zu gro\xC3\x9F - LANG.BAT"},   // ß
  };
  for (const Case& item : kCases) {
    SCOPED_TRACE(item.what);
    std::string text = "@ECHO OFF\r\n";
    const std::string filler = "REM " + std::string(94, 'x') + "\r\n";
    while (text.size() + filler.size() <= item.filler_bytes) text += filler;
    write_file(a() / "LANG.BAT", text + "ECHO zuletzt\r\n");
    const Ended ended = run({"/C", "LANG"});
    const std::string rows = end_rows(ended.transcript);
    EXPECT_TRUE(rows.starts_with(std::string(item.first_row) + "\n")) << rows.substr(0, 200);
  }
}

TEST_F(CommandSafety, CopyConReadsTheKeyboardUntilCtrlZ) {
  const Ended ended = run({"/C", "COPY CON NOTIZ.TXT"}, "H a l l o Enter W e l x BSpace t C-z");
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(read_file(a() / "NOTIZ.TXT"), "Hallo\r\nWelt");
  EXPECT_TRUE(end_rows(ended.transcript).starts_with("Hallo\nWelt^Z\n        1 Datei(en) kopiert\n"))
      << ended.transcript;
  // Ctrl-C abandons the copy: no file.
  const Ended abandoned = run({"/C", "COPY CON ABBRUCH.TXT"}, "n e i n C-c");
  EXPECT_FALSE(fs::exists(a() / "ABBRUCH.TXT"));
  EXPECT_TRUE(end_rows(abandoned.transcript).starts_with("nein^C\n")) << abandoned.transcript;
}

TEST_F(CommandSafety, CopyingFromAPortSaysItIsNotReady) {
  write_file(a() / "ALT.TXT", "old");
  for (const char* port : {"AUX", "PRN", "COM1", "LPT1"}) {
    SCOPED_TRACE(port);
    const Ended ended = run({"/C", std::string("COPY ") + port + " ALT.TXT"});
    EXPECT_TRUE(end_rows(ended.transcript).starts_with("Laufwerk nicht bereit\n")) << ended.transcript;
    EXPECT_EQ(read_file(a() / "ALT.TXT"), "old");
    const Ended onto = run({"/C", std::string("COPY ALT.TXT ") + port});
    EXPECT_TRUE(end_rows(onto.transcript).starts_with("Laufwerk nicht bereit\n")) << onto.transcript;
  }
  EXPECT_EQ(names_in(a()), std::vector<std::string>{"ALT.TXT"});
}

}  // namespace
}  // namespace korvanta
