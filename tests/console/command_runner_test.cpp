// Runs command lines the way the installer does: through the interpreter
// that COMSPEC names, a child process on the same machine. Z: is the folder
// of the built programs, where the interpreter lies.
#include "console/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/error.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_environment.h"
#include "platform/machine/session_end.h"
#include "tests/support/expect_error.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

// Drive numbers count from A as 0, so D: is 3.
constexpr uint8_t kDriveD = 3;

std::string read_host(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that dies at the end of its statement, so the bytes are written out
// and the file is closed before its mode changes. The default mode has no execute bit; whatever is
// to be started must pass 0755.
void write_host(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, mode);
}

// The folder of the built interpreter (build/bin), mapped as Z:.
fs::path programs_folder() { return fs::path(KORVANTA_COMMAND_PROGRAM).parent_path(); }

// Gives each test a machine with four mapped drives and a console on it. A:, C: and D: are folders
// below one temporary folder, so a test can look from the host side at what a command left behind.
class CommandRunnerTest : public ::testing::Test {
 protected:
  // A failed ASSERT in here keeps the test body from running, so a missing interpreter shows up as
  // that and not as a row of wrong error numbers.
  void SetUp() override {
    base_ = folder_.path();
    for (const char* folder : {"a", "c/KORVANTA", "d"}) fs::create_directories(base_ / folder);
    ASSERT_TRUE(fs::exists(programs_folder() / "korvanta-command")) << "the interpreter is built";

    machine_ = make_test_machine();
    DosState& dos = machine_->state().dos;
    map_drive_folder(dos, kDriveA, (base_ / "a").string(), DiskFormat::diskette_1200k);
    map_drive_folder(dos, kDriveC, (base_ / "c").string());
    map_drive_folder(dos, kDriveD, (base_ / "d").string());
    map_drive_folder(dos, kDriveZ, programs_folder().string());
    // The command lines name their sources without a drive, so A: has to be current for them to be
    // found in the folder "a".
    dos.current_drive = kDriveA;

    // 7 is odd, so i * 7 % 256 passes through all 256 byte values before it repeats. The file
    // therefore holds zeros, line ends and 1Ah, and a copy that treated it as text would differ.
    for (int i = 0; i < 5000; ++i) program_bytes_ += static_cast<char>(i * 7 % 256);
    write_host(base_ / "a/KORVANTA.EXE", program_bytes_, fs::perms(0755));
    write_host(base_ / "a/KORVANTA.BAT", "@ECHO OFF\r\nC:\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\n");
    // Stand-ins for an interpreter: one that writes down its arguments, and
    // ones that end with a chosen status.
    // (A script starts from its descriptor, so it names its folder itself.)
    write_host(base_ / "d/ARGS.COM",
               "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > '" +
                   (base_ / "d/args.txt").string() + "'\n",
               fs::perms(0755));
    write_host(base_ / "d/EXIT1.COM", "#!/bin/sh\nexit 1\n", fs::perms(0755));
    write_host(base_ / "d/EXIT3.COM", "#!/bin/sh\nexit 3\n", fs::perms(0755));
    // This one has neither the execute bit nor a "#!" line, so the host refuses to start it.
    write_host(base_ / "d/PLAIN.COM", "not a program", fs::perms(0644));
    // $$ is the shell's own process id: the script ends itself by a signal and never reaches an
    // exit status.
    write_host(base_ / "d/KILLED.COM", "#!/bin/sh\nkill -KILL $$\n", fs::perms(0755));

    // The lookup answers nothing for whatever name it is asked, so the host's environment cannot
    // sway a test.
    console_.emplace(*machine_, [](std::string_view) { return std::optional<std::string>{}; });
  }
  // The console was built on *machine_, so it goes first, while the machine still exists.
  void TearDown() override { console_.reset(); }

  // nullopt stands for a COMSPEC without a value. The ASSERT leaves this helper alone; the calling
  // test goes on and fails later.
  void use_interpreter(std::optional<std::string_view> comspec) {
    ASSERT_TRUE(set_dos_environment_value(*machine_, kComspecVariable, comspec));
  }
  // Gives the number of the error raised, or 0 if there was none. The CommandEnd is dropped here;
  // tests that need it call run_command themselves.
  int run(std::string_view line) {
    return raised_error([&] { console_->commands.run_command(line); });
  }

  TempFolder folder_{"korvanta-command"};
  fs::path base_;
  std::string program_bytes_;
  std::unique_ptr<Machine> machine_;
  std::optional<Console> console_;
};

TEST_F(CommandRunnerTest, TheInstallersCopyLinesCopyThroughTheInterpreter) {
  EXPECT_EQ(run("COPY KORVANTA.EXE C:\\KORVANTA> NUL"), 0);
  EXPECT_EQ(run("COPY KORVANTA.BAT C:\\ > NUL"), 0);
  // Compared inside EXPECT_TRUE so that a failure prints the size of the copy and not 5000 binary
  // bytes.
  EXPECT_TRUE(read_host(base_ / "c/KORVANTA/KORVANTA.EXE") == program_bytes_)
      << "the copy holds " << read_host(base_ / "c/KORVANTA/KORVANTA.EXE").size() << " bytes";
  EXPECT_EQ(read_host(base_ / "c/KORVANTA.BAT"), read_host(base_ / "a/KORVANTA.BAT"));
}

TEST_F(CommandRunnerTest, ACommandThatFailsInsideTheInterpreterRaisesNothing) {
  // move_cursor counts rows and columns from 1, cursor_position from 0, so 10, 20 must be read
  // back as 9, 19.
  console_->text.move_cursor(10, 20);
  EXPECT_EQ(run("COPY FEHLT.DAT C:\\KORVANTA> NUL"), 0);
  EXPECT_FALSE(fs::exists(base_ / "c/KORVANTA/FEHLT.DAT"));
  // The interpreter wrote its complaint on the screen; the cursor is the console's again.
  EXPECT_EQ(cursor_position(*machine_).row, 9);
  EXPECT_EQ(cursor_position(*machine_).column, 19);
}

TEST_F(CommandRunnerTest, TheProgramsCommandTailSurvivesTheCommand) {
  // The tail is planted with its leading blank, and command_text gives it back without one.
  std::strcpy(machine_->state().program.command_tail, " /M10:20");
  EXPECT_EQ(run("COPY KORVANTA.BAT C:\\ > NUL"), 0);
  EXPECT_EQ(console_->program.command_text(), "/M10:20");
}

// The same line runs three times with the fault changed in between. The last run has no fault and
// must raise 0, which it would not if the 71 before it were still remembered.
TEST_F(CommandRunnerTest, ADeviceErrorWhileTheCommandRanIsRaised) {
  machine_->state().dos.drives[kDriveC].fault = DriveFault{FaultKind::write_protected, false, 0, 0};
  EXPECT_EQ(run("COPY KORVANTA.EXE C:\\KORVANTA> NUL"), 70);
  machine_->state().dos.drives[kDriveC].fault = DriveFault{FaultKind::not_ready, false, 0, 0};
  EXPECT_EQ(run("COPY KORVANTA.EXE C:\\KORVANTA> NUL"), 71);
  machine_->state().dos.drives[kDriveC].fault = DriveFault{};
  EXPECT_EQ(run("COPY KORVANTA.EXE C:\\KORVANTA> NUL"), 0) << "the remembered error is cleared each time";
}

TEST_F(CommandRunnerTest, TheInterpreterIsFoundThroughComspec) {
  struct Case {
    std::optional<std::string_view> comspec;
    int error;
  };
  const Case kCases[] = {
      {std::nullopt, 5},
      {"Z:\\FEHLT.COM", 53},
      {"Q:\\COMMAND.COM", 53},  // a drive that is not mapped
      {"D:\\NIRGENDS\\ARGS.COM", 76},
      {"D:\\PLAIN.COM", 75},   // the host will not run it
      {"   D:\\ARGS.COM", 0},  // leading blanks are skipped
  };
  for (const Case& c : kCases) {
    // COMSPEC is set afresh for each case, so their order does not matter.
    use_interpreter(c.comspec);
    EXPECT_EQ(run("ECHO"), c.error) << "COMSPEC " << std::string(c.comspec.value_or("(none)"));
  }
}

TEST_F(CommandRunnerTest, AMachineWithoutComspecRaisesFive) {
  // An empty answer from apply_machine_overrides means that the setting was accepted. The console
  // is declared after its machine and so is destroyed before it.
  MachineSettings settings;
  ASSERT_EQ(apply_machine_overrides("comspec=none", settings), "");
  auto bare = make_test_machine(settings);
  Console console(*bare, [](std::string_view) { return std::optional<std::string>{}; });
  EXPECT_EQ(raised_error([&] { console.commands.run_command("COPY A B"); }), 5);
}

TEST_F(CommandRunnerTest, TheTailIsSlashCAndTheLine) {
  use_interpreter("D:\\ARGS.COM");
  EXPECT_EQ(run("COPY KORVANTA.EXE C:\\KORVANTA> NUL"), 0);
  // The count of 1 shows that the whole line travels as a single argument, with "> NUL" still in
  // it: redirecting is left to the interpreter.
  EXPECT_EQ(read_host(base_ / "d/args.txt"), "1\n/C COPY KORVANTA.EXE C:\\KORVANTA> NUL\n");
  EXPECT_EQ(run(""), 0);
  EXPECT_EQ(read_host(base_ / "d/args.txt"), "0\n") << "an empty line starts the interpreter bare";
  // "/C " and 200 characters would make 203; the tail is cut to 126.
  EXPECT_EQ(interpreter_tail(std::string(200, 'x')).size(), 126u);
}

TEST_F(CommandRunnerTest, HowTheInterpreterEndedIsReturnedNotRaised) {
  struct Case {
    const char* interpreter;  // null: the built one
    std::optional<FaultKind> fault_c;
    const char* line;
    int exit_status;
    int stop_signal;
  };
  // The full disk comes back as exit status 39 and raises nothing, unlike the write-protected disk
  // that raises 70. An interpreter killed by a signal reports 128 plus its number, here 128 + 9 =
  // 137, and the signal itself beside it.
  const Case kCases[] = {
      {nullptr, std::nullopt, "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 0, 0},
      {nullptr, std::nullopt, "COPY FEHLT.DAT C:\\KORVANTA> NUL", 1, 0},
      {nullptr, FaultKind::disk_full, "COPY KORVANTA.EXE C:\\KORVANTA> NUL", 39, 0},
      {"D:\\EXIT1.COM", std::nullopt, "COPY A B", 1, 0},
      {"D:\\KILLED.COM", std::nullopt, "COPY A B", 128 + SIGKILL, SIGKILL},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.interpreter != nullptr ? c.interpreter : "Z:\\COMMAND.COM") + " " + c.line);
    // A case with null does not set COMSPEC back, so the cases for the built interpreter must stay
    // ahead of those that name another one.
    if (c.interpreter != nullptr) use_interpreter(c.interpreter);
    // Set or cleared in every round; otherwise the full disk would last into the cases after it.
    machine_->state().dos.drives[kDriveC].fault = c.fault_c ? DriveFault{*c.fault_c, false, 0, 0} : DriveFault{};
    CommandEnd end;
    EXPECT_EQ(raised_error([&] { end = console_->commands.run_command(c.line); }), 0);
    EXPECT_EQ(end.exit_status, c.exit_status);
    EXPECT_EQ(end.stop_signal, c.stop_signal);
    EXPECT_EQ(end.succeeded(), c.exit_status == 0);
  }
}

// Exit status 1 comes back as an ordinary end, while 3 is thrown as SessionEnded and carries the 3
// along. ADD_FAILURE is reached if nothing was thrown.
TEST_F(CommandRunnerTest, OnlyAnEndedSessionStopsTheProgram) {
  use_interpreter("D:\\EXIT1.COM");
  EXPECT_EQ(run("COPY A B"), 0) << "the interpreter's exit code is not examined";
  use_interpreter("D:\\EXIT3.COM");
  try {
    console_->commands.run_command("COPY A B");
    ADD_FAILURE() << "keys that ran out in the interpreter end the session";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exit_status, 3);
  }
}

}  // namespace
}  // namespace korvanta
