// The shared test helpers must themselves catch faults: a check that cannot
// fail, or a folder that outlives its test, would hide real ones.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/machine/clock.h"
#include "platform/pc_constants.h"
#include "tests/support/child_program.h"
#include "tests/support/expect_error.h"
#include "tests/support/screen_reader.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// EXPECT_NONFATAL_FAILURE passes when its statement fails exactly once and the message holds the
// given text, so a helper that wrongly accepted one of these callbacks would fail here.
TEST(ExpectError, PassesOnlyForTheNamedNumber) {
  expect_error(53, [] { raise_error(53); });
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] {}), "none was raised");
  // gtest prints a compared expression's value after "Which is:", so the failure has to show the 5
  // that was raised, not just that 53 did not come.
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] { raise_error(5); }), "Which is: 5");
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] { throw std::runtime_error("host"); }), "got an exception: host");
  EXPECT_EQ(raised_error([] { raise_error(61); }), 61);
  // Zero stands for no error at all, so a caller can compare the result without a separate flag.
  EXPECT_EQ(raised_error([] {}), 0);
}

TEST(TempFolder, GoesWithEverythingInItEvenReadOnlyFolders) {
  std::filesystem::path kept;
  {
    // The inner scope ends the folder's life before the last check; `kept` is a copy of the path,
    // usable after the object is gone.
    const TempFolder folder("korvanta-support");
    kept = folder.path();
    folder.write("sub/deeper/file.txt", "bytes");
    EXPECT_EQ(folder.read("sub/deeper/file.txt"), "bytes");
    // Mode 0555 takes away the write bit, and an ordinary user cannot delete `deeper` from `sub`
    // without it. A plain recursive delete would stop here and leave the folder behind.
    ASSERT_EQ(chmod((folder / "sub").c_str(), 0555), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TempFolder, AFileThatCannotBeReadReadsAsNothing) {
  const TempFolder folder("korvanta-support");
  // The explicit length 3 keeps the zero byte and the 'b' after it; built from the bare literal,
  // the string would end after 'a'.
  folder.write("sub/file.txt", std::string("a\0b", 3));
  EXPECT_EQ(read_host_file(folder / "sub/file.txt"), std::string("a\0b", 3));
  EXPECT_EQ(read_host_file(folder / "missing.txt"), "");
  EXPECT_EQ(read_host_file(folder / "sub"), "") << "a folder, which opens but cannot be read";
  folder.write("empty.txt", "");
  // An empty file and one that does not exist give the same result, so a test that must tell them
  // apart has to ask whether the file exists.
  EXPECT_EQ(read_host_file(folder / "empty.txt"), "");
}

TEST(TestMachine, RunsOnTheVirtualClockWithDrivesInItsOwnFolder) {
  std::filesystem::path drive;
  {
    TestMachine machine;
    EXPECT_TRUE(Clock(*machine).is_virtual());
    drive = machine.map_current_drive(kDriveC, "c");
    EXPECT_EQ(machine.dos().current_drive, kDriveC);
    EXPECT_EQ(machine.dos().drives[kDriveC].host_folder, drive.string());
    EXPECT_TRUE(std::filesystem::is_directory(drive));
    // Locals are destroyed in reverse order, so the frontend goes before the machine that was
    // given its address, and the machine's teardown has to manage without it.
    ScriptedFrontend frontend;
    machine->set_frontend(&frontend);
  }
  EXPECT_FALSE(std::filesystem::exists(drive));
  // The temporary machine lives until the end of the whole expression, so the Clock still has a
  // machine to ask.
  EXPECT_FALSE(Clock(*make_test_machine({}, ClockMode::real)).is_virtual());
}

TEST(TestMachine, ASessionChildWorksOnTheSameMachine) {
  auto machine = make_test_machine();
  const pid_t child = start_session_child(machine->descriptor(), [](Machine& attached) {
    // A gtest failure in the child would be recorded in the child's own copy of the test state and
    // lost. The exit status carries the result instead: 20 for a child that thinks it owns the
    // machine, 0 when the callback returns.
    if (attached.is_owner()) _exit(20);
    attached.write8(0x5000, 0x42);
  });
  // This must hold before waitpid, because a pid of -1 would make it wait for any child.
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(machine->read8(0x5000), 0x42) << "the child's write is the parent's memory";
  // A descriptor that is no machine: the child says it could not attach.
  const pid_t lost = start_session_child(-1, [](Machine&) { _exit(0); });
  ASSERT_EQ(waitpid(lost, &status, 0), lost);
  // The callback would have ended with 0, so 10 also shows that it did not run.
  EXPECT_EQ(WEXITSTATUS(status), 10);
}

TEST(ScreenReader, RowsAndColumnsCountFromOneInTheColourTextMemory) {
  auto machine = make_test_machine();
  put_screen_text(*machine, 2, 79, "ab", 0x1E);
  // Row 2, column 79 is cell 80 + 78 of B800h.
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 2 * 158)), 'a');
  // A cell is two bytes, character then attribute. The 'b' in column 80 is cell 159, so its
  // attribute is at offset 2 * 159 + 1 = 319.
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 2 * 159 + 1)), 0x1E);
  EXPECT_EQ(screen_text(*machine, 2, 78), " ab");
  EXPECT_EQ(screen_attribute(*machine, 2, 80), 0x1E);
  const Screen screen = read_screen(*machine);
  // The row number counts from one but substr counts from zero, so index 78 is column 79.
  EXPECT_EQ(screen.row(2).substr(78), "ab");
  EXPECT_EQ(screen.colours(2, 79, 2), "\x1E\x1E");
}

TEST(ScriptedFrontend, HandsOverEachKeyThenSaysNoneCanCome) {
  auto machine = make_test_machine();
  ScriptedFrontend frontend;
  frontend.keys = {ctrl_c(), key('x')};
  // One empty poll puts one key into the keyboard buffer. The assertion also guards the pop below,
  // which is dereferenced unchecked.
  ASSERT_TRUE(frontend.on_empty_poll(*machine));
  Keyboard keyboard(*machine);
  EXPECT_EQ(keyboard.pop()->character, 0x03);
  EXPECT_EQ(machine->bda8(kBdaShiftFlags), kShiftCtrl);
  ASSERT_TRUE(frontend.on_empty_poll(*machine));
  EXPECT_EQ(keyboard.pop()->character, 'x');
  // The shift state belongs to the key handed over: Ctrl was down for the first, and the plain 'x'
  // must clear it again.
  EXPECT_EQ(machine->bda8(kBdaShiftFlags), 0);
  EXPECT_FALSE(frontend.on_empty_poll(*machine));
  // Three polls were made but two waits are recorded: the poll that found the script empty does
  // not count.
  EXPECT_EQ(frontend.waits.size(), 2u);
  frontend.endless = true;
  EXPECT_TRUE(frontend.on_empty_poll(*machine));
}

TEST(ChildProgram, RunsInItsFolderWithOnlyTheGivenEnvironmentAndTheKeysOnStdin) {
  const TempFolder folder("korvanta-support");
  std::filesystem::create_directory(folder / "start");
  ChildProgram child(folder.path());
  // `read`, `echo` and `pwd` are built into the shell, so it needs no PATH. `${HOME-none}` gives
  // "none" just when HOME is unset, which shows that the test's own environment did not leak in.
  child.start({"/bin/sh", "-c", "read keys; echo \"$keys|$ONLY|${HOME-none}|$(pwd)\"; echo Fehler >&2; exit 7"},
              {{"ONLY", "eins"}}, folder / "start", "c Enter\n");
  const ChildEnd ended = child.wait_for_end();
  EXPECT_EQ(ended.status, 7);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.transcript, "c Enter|eins|none|" + (folder / "start").string() + "\n");
  EXPECT_EQ(ended.err, "Fehler\n");
  EXPECT_FALSE(child.running());
}

TEST(ChildProgram, AStopSignalsTheWholeProcessGroup) {
  const TempFolder folder("korvanta-support");
  ChildProgram child(folder.path());
  // The shell's own child says it runs, then both wait; TERM must end both.
  child.start({"/bin/sh", "-c", "sleep 60 & echo $! > sleeper.txt; wait"}, {{"PATH", "/usr/bin:/bin"}}, folder.path(),
              "");
  std::string sleeper;
  // Waits at most 1000 * 10 ms, about ten seconds. A file not yet there, or created but not yet
  // written, reads as empty and keeps the loop going, so the signal is sent after the sleeper
  // exists.
  for (int tries = 0; tries < 1000 && sleeper.empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sleeper = folder.read("sleeper.txt");
  }
  ASSERT_FALSE(sleeper.empty()) << "the shell started its child";
  const ChildEnd ended = child.stop(SIGTERM);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ended.status, -1);
  // The shell's child, no longer ours to wait for, goes too (a zombie until
  // its new parent reaps it counts as gone).
  const std::filesystem::path status = "/proc/" + sleeper.substr(0, sleeper.find('\n')) + "/stat";
  bool gone = false;
  for (int tries = 0; tries < 1000 && !gone; ++tries) {
    const std::string stat = read_host_file(status);
    // An empty read means the process entry is gone. Otherwise the state letter follows the name
    // in parentheses, as in "(sleep) Z ", where Z marks a zombie.
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the process group's other member still runs";
}

TEST(ChildProgram, AChildPastItsTimeIsKilledAndSaysSo) {
  const TempFolder folder("korvanta-support");
  ChildProgram child(folder.path());
  child.start({"/bin/sh", "-c", "exec sleep 60"}, {{"PATH", "/usr/bin:/bin"}}, {}, "");
  const auto started = std::chrono::steady_clock::now();
  const ChildEnd ended = child.wait_for_end(std::chrono::milliseconds(200));
  // Thirty seconds is far above the 200 ms limit, so a slow host passes, and well below the 60 s
  // sleep, so waiting for the sleep to finish would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "it did not wait for the sleep";
  EXPECT_EQ(ended.status, -1);
  EXPECT_EQ(ended.signal, SIGKILL);
  EXPECT_FALSE(child.running());
  // A child that ends in time is waited for as it ends.
  child.start({"/bin/sh", "-c", "exit 3"}, {}, {}, "");
  // The same object starts a second child after the first was killed, and the old end must not
  // show: status 3, not -1.
  EXPECT_EQ(child.wait_for_end(std::chrono::seconds(30)).status, 3);
}

TEST(ChildProgram, AFunctionRunsInAChildWithItsStreamsCaught) {
  const TempFolder folder("korvanta-support");
  ChildProgram child(folder.path());
  // Text the test process wrote but not yet flushed must not reach the child's files.
  std::printf("unflushed output of the test ");
  // A forked child inherits the unwritten stdio buffer and would write it out again at its own
  // exit, into the caught output.
  child.start(
      [] {
        setenv("KORVANTA_SUPPORT_CHILD", "1", 1);
        char line[32] = {};
        // The function's return value becomes the exit status, so 9 would mean that no line came
        // on stdin.
        if (std::fgets(line, sizeof line, stdin) == nullptr) return 9;
        std::printf("read %s", line);
        std::fprintf(stderr, "fehler\n");
        return 4;
      },
      "a Enter\n");
  const ChildEnd ended = child.wait_for_end();
  // Ends the unfinished line in the test's own output, so that what gtest prints next starts on a
  // new row.
  std::printf("\n");
  EXPECT_EQ(ended.status, 4);
  EXPECT_EQ(ended.transcript, "read a Enter\n");
  EXPECT_EQ(ended.err, "fehler\n");
  EXPECT_EQ(std::getenv("KORVANTA_SUPPORT_CHILD"), nullptr) << "the child's changes stay in the child";
}

TEST(EndPointRows, AreTheRowsAfterTheLastEndHead) {
  const std::string transcript = "=== 0001 key ===\nErster   \n=== 0002 end ===\nEnde   \n\n   Mitte\nletzte";
  EXPECT_EQ(end_point_rows(transcript), (std::vector<std::string>{"Ende   ", "", "   Mitte", "letzte"}));
  // The text form cuts the blanks at the end of a row, keeps those at its start, and ends the last
  // row with a line feed even where the transcript has none.
  EXPECT_EQ(end_point_text(transcript), "Ende\n\n   Mitte\nletzte\n");
  EXPECT_TRUE(end_point_rows("=== 0001 key ===\nErster\n").empty()) << "no end point, no rows";
  EXPECT_EQ(end_point_rows("=== 0001 end ===\n"), std::vector<std::string>{});
  EXPECT_EQ(trimmed_row("  a b  "), "  a b");
  EXPECT_EQ(trimmed_row("    "), "");
}

}  // namespace
}  // namespace korvanta
