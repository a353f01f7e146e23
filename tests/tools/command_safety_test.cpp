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
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/interpreter_site.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hang, never a measure of speed.
constexpr int kGiveUpMs = 30'000;

// The names in a folder, DOS-visible or not.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class CommandSafety : public InterpreterSite {
 protected:
  CommandSafety() : InterpreterSite(KORVANTA_COMMAND_PROGRAM, "korvanta-command-safety") {
    fs::create_directories(outside());
  }

  fs::path outside() const { return root() / "outside"; }
};

TEST_F(CommandSafety, AProgramInAFolderSwappedForALinkNeverStartsTheOutsideProgram) {
  // C:\SUB\PROG.EXE counts its starts; the outside one leaves a mark.
  const fs::path inside_count = root() / "inside.txt";
  const fs::path outside_mark = root() / "outside.txt";
  fs::create_directories(c() / "SUB");
  write_host_file(c() / "SUB" / "PROG.EXE", "#!/bin/sh\necho >> '" + inside_count.string() + "'\n", fs::perms(0755));
  write_host_file(outside() / "PROG.EXE", "#!/bin/sh\necho >> '" + outside_mark.string() + "'\n", fs::perms(0755));
  fs::create_directory_symlink(outside(), c() / "sub-link");
  // A batch file that starts SUB\PROG.EXE again and again, for ever.
  std::string lines = "@ECHO OFF\r\nC:\r\n";
  for (int i = 0; i < 50; ++i) lines += "SUB\\PROG.EXE\r\n";
  write_host_file(c() / "SCHLEIFE.BAT", lines + "SCHLEIFE\r\n");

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
  const std::string starts = read_host_file(inside_count);
  EXPECT_GT(starts.size(), 10u) << "the loop ran the program inside the drive";
  EXPECT_GT(swaps, 1000);
  EXPECT_FALSE(fs::exists(outside_mark)) << read_host_file(outside_mark).size()
                                         << " starts of the program outside the drive";
}

TEST_F(CommandSafety, OnlyAProgramOfTheKitGetsTheMachinesDescriptor) {
  // A guest: writes down its open descriptors' targets and its environment.
  const fs::path seen = root() / "seen.txt";
  write_host_file(a() / "ZEIGE.COM",
                  "#!/bin/sh\n{ for f in /proc/$$/fd/*; do readlink \"$f\"; done; env; } > '" + seen.string() + "'\n",
                  fs::perms(0755));
  // A kit program: the interpreter itself as a host program on the drive.
  fs::copy_file(KORVANTA_COMMAND_PROGRAM, a() / "KOMMANDO.COM");
  write_host_file(a() / "LAUF.BAT", "@ECHO OFF\r\nZEIGE\r\nKOMMANDO /C ECHO Mitglied\r\n");

  const ChildEnd ended = run({"/C", "LAUF"});
  EXPECT_EQ(ended.status, 0) << ended.err;
  const std::string report = read_host_file(seen);
  ASSERT_FALSE(report.empty()) << "the guest ran";
  EXPECT_EQ(report.find("korvanta-machine"), std::string::npos) << report;
  EXPECT_EQ(report.find("KORVANTA_MACHINE_FD"), std::string::npos) << report;
  EXPECT_NE(report.find("KORVANTA_DRIVE_C="), std::string::npos) << "the rest of the environment stays";
  // The kit program joined the machine: its line is on this session's screen.
  EXPECT_EQ(end_point_text(ended.transcript).substr(0, 10), "Mitglied\n\n") << ended.transcript;
}

struct FullDisk {
  const char* name;
  const char* value;
};

TEST_F(CommandSafety, AReinstallOnAFullDiskLeavesThePreviousStarter) {
  std::string starter(5000, 'n');
  write_host_file(a() / "KORVANTA.EXE", starter, fs::perms(0755));
  const std::string working = "#!/bin/sh\necho the working installation\n";
  for (const FullDisk& full : {FullDisk{"KORVANTA_DRIVE_C_FREE", "1000"}, FullDisk{"KORVANTA_FAULT_C", "disk_full"}}) {
    SCOPED_TRACE(std::string(full.name) + "=" + full.value);
    write_host_file(c() / "KORVANTA" / "KORVANTA.EXE", working, fs::perms(0755));
    environment_[full.name] = full.value;
    const ChildEnd ended = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
    environment_.erase(full.name);
    // "Nicht genügend Speicherplatz auf dem Datenträger"
    EXPECT_TRUE(end_point_text(ended.transcript)
                    .starts_with("Nicht gen\xC3\xBCgend Speicherplatz auf dem Datentr\xC3\xA4ger\n"))
        << ended.transcript;
    EXPECT_EQ(read_host_file(c() / "KORVANTA" / "KORVANTA.EXE"), working);
    EXPECT_EQ(names_in(c() / "KORVANTA"), std::vector<std::string>{"KORVANTA.EXE"}) << "no temporary stays";
  }
}

TEST_F(CommandSafety, AHardLinkAsTargetIsReplacedNotWrittenThrough) {
  write_host_file(a() / "KORVANTA.EXE", "the new starter");
  write_host_file(outside() / "elsewhere.txt", "a file outside the drive");
  fs::create_hard_link(outside() / "elsewhere.txt", c() / "KORVANTA" / "KORVANTA.EXE");
  const ChildEnd ended = run({"/C", "COPY KORVANTA.EXE C:\\KORVANTA> NUL"});
  EXPECT_EQ(ended.status, 0) << ended.transcript;
  EXPECT_EQ(read_host_file(c() / "KORVANTA" / "KORVANTA.EXE"), "the new starter");
  EXPECT_EQ(read_host_file(outside() / "elsewhere.txt"), "a file outside the drive");
  EXPECT_EQ(fs::hard_link_count(outside() / "elsewhere.txt"), 1u);
}

// Starts a COPY of a large file onto an existing target and waits until its
// temporary appears in the target folder, so that the copy is under way.
class StoppedCopy : public CommandSafety {
 protected:
  void start_long_copy() {
    const int source = open((a() / "GROSS.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(source, 0);
    ASSERT_EQ(ftruncate(source, off_t{512} << 20), 0);  // 512 MiB, sparse
    close(source);
    write_host_file(c() / "KORVANTA" / "GROSS.DAT", "the old file");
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
  const ChildEnd killed = stop(SIGKILL);
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(read_host_file(c() / "KORVANTA" / "GROSS.DAT"), "the old file");
  // The next COPY into the folder clears what the killed one left.
  write_host_file(a() / "KLEIN.DAT", "klein");
  EXPECT_EQ(run({"/C", "COPY KLEIN.DAT C:\\KORVANTA> NUL"}).status, 0);
  EXPECT_EQ(names_in(c() / "KORVANTA"), (std::vector<std::string>{"GROSS.DAT", "KLEIN.DAT"}));
}

TEST_F(StoppedCopy, TermHupAndIntEndTheInterpreterWithoutATemporary) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    start_long_copy();
    const ChildEnd ended = stop(signal);
    EXPECT_EQ(ended.signal, signal) << "ended as the signal ends a program";
    EXPECT_EQ(read_host_file(c() / "KORVANTA" / "GROSS.DAT"), "the old file");
    EXPECT_EQ(names_in(c() / "KORVANTA"), std::vector<std::string>{"GROSS.DAT"});
  }
}

TEST_F(CommandSafety, AProgramThatASignalEndedIsReported) {
  write_host_file(a() / "STIRB.COM", "#!/bin/sh\nkill -SEGV $$\n", fs::perms(0755));
  const ChildEnd ended = run({"/C", "STIRB"});
  EXPECT_EQ(ended.status, 128 + SIGSEGV) << "the exit code says how it ended";
  EXPECT_TRUE(end_point_text(ended.transcript).starts_with("Programm abgebrochen - STIRB.COM\n")) << ended.transcript;
  EXPECT_NE(ended.err.find("STIRB.COM ended by signal 11 (SIGSEGV"), std::string::npos) << ended.err;
  EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << "one line: " << ended.err;
}

TEST_F(CommandSafety, ABatchFileRunsWholeOrIsRefusedWhole) {
  struct Case {
    const char* what;
    size_t filler_bytes;
    const char* first_row;
  };
  // Each filler line is a REM of 100 bytes; the last line says it ran.
  const Case kCases[] = {
      {"just under 1 MiB", 10'400 * 100, "zuletzt"},
      {"over 1 MiB", 10'500 * 100, "Stapeldatei zu gro\xC3\x9F - LANG.BAT"},  // ß
  };
  for (const Case& item : kCases) {
    SCOPED_TRACE(item.what);
    std::string text = "@ECHO OFF\r\n";
    const std::string filler = "REM " + std::string(94, 'x') + "\r\n";
    while (text.size() + filler.size() <= item.filler_bytes) text += filler;
    write_host_file(a() / "LANG.BAT", text + "ECHO zuletzt\r\n");
    const ChildEnd ended = run({"/C", "LANG"});
    const std::string rows = end_point_text(ended.transcript);
    EXPECT_TRUE(rows.starts_with(std::string(item.first_row) + "\n")) << rows.substr(0, 200);
  }
}

TEST_F(CommandSafety, CopyConReadsTheKeyboardUntilCtrlZ) {
  const ChildEnd ended = run({"/C", "COPY CON NOTIZ.TXT"}, "H a l l o Enter W e l x BSpace t C-z");
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(read_host_file(a() / "NOTIZ.TXT"), "Hallo\r\nWelt");
  EXPECT_TRUE(end_point_text(ended.transcript).starts_with("Hallo\nWelt^Z\n        1 Datei(en) kopiert\n"))
      << ended.transcript;
  // Ctrl-C abandons the copy: no file.
  const ChildEnd abandoned = run({"/C", "COPY CON ABBRUCH.TXT"}, "n e i n C-c");
  EXPECT_FALSE(fs::exists(a() / "ABBRUCH.TXT"));
  EXPECT_TRUE(end_point_text(abandoned.transcript).starts_with("nein^C\n")) << abandoned.transcript;
}

TEST_F(CommandSafety, CopyingFromAPortSaysItIsNotReady) {
  write_host_file(a() / "ALT.TXT", "old");
  for (const char* port : {"AUX", "PRN", "COM1", "LPT1"}) {
    SCOPED_TRACE(port);
    const ChildEnd ended = run({"/C", std::string("COPY ") + port + " ALT.TXT"});
    EXPECT_TRUE(end_point_text(ended.transcript).starts_with("Laufwerk nicht bereit\n")) << ended.transcript;
    EXPECT_EQ(read_host_file(a() / "ALT.TXT"), "old");
    const ChildEnd onto = run({"/C", std::string("COPY ALT.TXT ") + port});
    EXPECT_TRUE(end_point_text(onto.transcript).starts_with("Laufwerk nicht bereit\n")) << onto.transcript;
  }
  EXPECT_EQ(names_in(a()), std::vector<std::string>{"ALT.TXT"});
}

}  // namespace
}  // namespace korvanta
