// The terminal frontend on a pseudo terminal: a child process runs a small
// program under it, the test plays a terminal that speaks the kitty
// keyboard protocol, ends the program each way a session can end, and
// checks that the terminal is left as it was.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "console/key_input.h"
#include "console/text_console.h"
#include "frontends/launcher.h"
#include "frontends/terminal/terminal_session.h"
#include "platform/bios/vga.h"
#include "platform/machine/kit_programs.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

constexpr std::string_view kReady = "bereit";
constexpr std::string_view kFailureLine = "stopped on purpose";
constexpr std::string_view kChildText = "vom Kindprogramm";
// Only a guard against a hang, never a measure of speed.
constexpr int kGiveUpMs = 30'000;

constexpr std::string_view kSecondImage = "zweites Programm";
constexpr const char* kSecondImageVariable = "KORVANTA_TEST_SECOND_IMAGE";

// A hand-over: the same process execs a new image that keeps the machine.
[[noreturn]] void hand_over(Machine& machine) {
  setenv(kMachineFdVariable, std::to_string(machine.descriptor()).c_str(), 1);
  setenv(kSecondImageVariable, "1", 1);
  pass_to_exec(machine.descriptor());
  if (machine.exec_hooks().suspend) machine.exec_hooks().suspend();
  execl("/proc/self/exe", "frontends_tests", static_cast<char*>(nullptr));
  _exit(99);
}

// The image after the hand-over runs before the tests would: it shows its
// line on the screen the first image left and ends on q.
const bool kRanAsSecondImage = [] {
  if (std::getenv(kSecondImageVariable) == nullptr) return false;
  unsetenv(kSecondImageVariable);
  char name[] = "second_image";
  char* argv[] = {name, nullptr};
  _exit(launch_program(1, argv, {"second_image"}, [](Machine& machine) {
    TextConsole console(machine);
    KeyInput keys(machine);
    console.move_cursor(3, 1);
    console.write_text(kSecondImage);
    while (keys.read_key() != "q") {
    }
    return 0;
  }));
}();

// The child: the program waits for keys; q ends it, f fails it, h hands
// over to the second image.
[[noreturn]] void run_program(int slave, const std::string& prefix) {
  setpgid(0, 0);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(slave, fd);
  close(slave);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setenv("KORVANTA_FRONTEND", "terminal", 1);
  setenv("KORVANTA_PREFIX", prefix.c_str(), 1);
  setenv("COLORTERM", "truecolor", 1);
  unsetenv("KORVANTA_MACHINE_FD");
  unsetenv(kTerminalMarkerVariable);
  char name[] = "terminal_test";
  char* argv[] = {name, nullptr};
  int status = launch_program(1, argv, {"terminal_test"}, [](Machine& machine) {
    TextConsole console(machine);
    KeyInput keys(machine);
    console.set_colour(14, 1);
    console.clear_screen();
    console.write_text(kReady);
    while (true) {
      std::string key = keys.read_key();
      if (key == "q") return 0;
      if (key == "f") throw std::runtime_error(std::string(kFailureLine));
      if (key == "h") hand_over(machine);
      if (key == "g") {  // a white band on the picture
        console.set_display_mode(DisplayMode::vga_graphics);
        for (uint16_t offset = 0; offset < 80 * 100; ++offset) vga_memory_write(machine, offset, 0xFF);
      }
      if (key == "p") {  // one fade step: colour 15 darker
        vga_port_write(machine, kPortDacWriteIndex, 63);
        for (int component = 0; component < 3; ++component) vga_port_write(machine, kPortDacData, 40);
      }
      if (key == "t") console.set_display_mode(DisplayMode::text_mode);
      if (key == "w") {
        // A program of the session writes while this one neither polls nor
        // draws: it waits for the child, then sleeps long without a poll.
        pid_t writer = fork();
        if (writer == 0) {
          std::string error;
          auto joined = Machine::attach(machine.descriptor(), error);
          if (!joined) _exit(1);
          TextConsole child_console(*joined);
          child_console.move_cursor(10, 1);
          child_console.write_text(kChildText);
          _exit(0);
        }
        waitpid(writer, nullptr, 0);
        sleep(60);  // longer than the test waits for the text
      }
    }
  });
  _exit(status);
}

struct PtyFixture : ::testing::Test {
  void SetUp() override {
    winsize size{30, 100, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
    ASSERT_EQ(tcgetattr(slave, &before), 0);
  }
  void TearDown() override {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    close(master);
    close(slave);
  }

  void start() {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(master);
      run_program(slave, prefix);
    }
    ASSERT_TRUE(read_until(kReady, ready_at)) << "the screen never came up";
  }

  // Reads what the child writes, answering the frontend's questions the way
  // a terminal with the kitty keyboard protocol and sixel does, until
  // `text` shows at or after `from` (or the child is gone). Where it
  // starts, in `found`.
  bool read_until(std::string_view text, size_t& found, size_t from = 0) {
    for (int waited = 0; waited < kGiveUpMs; waited += 50) {
      if ((found = output.find(text, from)) != std::string::npos) return true;
      if (!read_some(50) && exited()) return (found = output.find(text, from)) != std::string::npos;
    }
    return false;
  }

  bool read_some(int timeout_ms) {
    pollfd wait{master, POLLIN, 0};
    if (poll(&wait, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    output.append(buffer, static_cast<size_t>(got));
    answer("\x1b[?u", "\x1b[?0u");
    answer("\x1b[c", "\x1b[?62;4;22c");
    return true;
  }

  void answer(std::string_view question, std::string_view reply) {
    for (size_t at = output.find(question, answered[question]); at != std::string::npos;
         at = output.find(question, at + 1)) {
      answered[question] = at + 1;
      ASSERT_EQ(write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    }
  }

  bool exited() {
    if (status_known) return true;
    pid_t done = waitpid(child, &status, WNOHANG | WUNTRACED);
    if (done == child && !WIFSTOPPED(status)) status_known = true;
    return status_known;
  }

  // Waits for the child to end and reads all it wrote.
  void wait_for_end() {
    for (int waited = 0; waited < kGiveUpMs && !exited(); waited += 50) read_some(50);
    while (read_some(0)) {
    }
    ASSERT_TRUE(status_known) << "the program did not end";
  }

  void expect_terminal_as_before(const std::string& what) {
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_iflag, before.c_iflag) << what;
    EXPECT_EQ(after.c_oflag, before.c_oflag) << what;
    EXPECT_EQ(after.c_cflag, before.c_cflag) << what;
    EXPECT_EQ(after.c_lflag, before.c_lflag) << what;
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0) << what;
  }

  // The bytes that undo the set-up, after the screen was drawn: the kitty
  // keyboard flags popped, the cursor shown, the alternate screen left.
  size_t expect_restore_bytes(size_t from, const std::string& what) {
    const std::string tail = output.substr(from);
    const size_t pop = tail.find("\x1b[<u");
    const size_t cursor = tail.find("\x1b[?25h", pop == std::string::npos ? 0 : pop);
    const size_t leave = tail.find("\x1b[?1049l", pop == std::string::npos ? 0 : pop);
    EXPECT_NE(pop, std::string::npos) << what << ": keyboard protocol not popped";
    EXPECT_NE(cursor, std::string::npos) << what << ": cursor not shown";
    EXPECT_NE(leave, std::string::npos) << what << ": alternate screen not left";
    return leave == std::string::npos ? output.size() : from + leave;
  }

  int master = -1, slave = -1;
  termios before{};
  TempFolder temp_folder{"korvanta-terminal-restore"};
  std::string prefix = temp_folder.string();
  pid_t child = -1;
  std::string output;
  std::map<std::string_view, size_t> answered;
  size_t ready_at = 0;
  int status = 0;
  bool status_known = false;
};

TEST_F(PtyFixture, TheProgramGetsItsKeysInRawModeAndTheKittyProtocol) {
  start();
  termios running{};
  ASSERT_EQ(tcgetattr(slave, &running), 0);
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u) << "Ctrl-C must arrive as a byte";
  EXPECT_NE(output.find("\x1b[>31u"), std::string::npos) << "kitty keyboard flags pushed";
  EXPECT_NE(output.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[>4;2m"), std::string::npos) << "no modifyOtherKeys beside the kitty protocol";
  ASSERT_EQ(write(master, "\x1b[113u", 6), 6);  // q, as the kitty protocol sends it
  wait_for_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expect_terminal_as_before("normal end");
  const size_t left = expect_restore_bytes(ready_at, "normal end");
  EXPECT_NE(output.find(std::string(kReady) + "\r\n", left), std::string::npos)
      << "the last screen stays readable on the normal screen";
}

TEST_F(PtyFixture, AFailureLineShowsOnlyAfterTheTerminalIsRestored) {
  start();
  ASSERT_EQ(write(master, "f", 1), 1);
  wait_for_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitFailure) << status;
  expect_terminal_as_before("failure");
  const size_t left = expect_restore_bytes(ready_at, "failure");
  EXPECT_NE(output.find(kFailureLine, left), std::string::npos);
  EXPECT_EQ(output.substr(0, left).find(kFailureLine), std::string::npos) << "not on the program's screen";
}

// The frontend learns of a change from the machine's change signal, from
// whichever process of the session made it, not from the program's polls.
TEST_F(PtyFixture, WhatAChildProgramWritesShowsWhileTheProgramSleeps) {
  start();
  ASSERT_EQ(write(master, "w", 1), 1);
  size_t shown = 0;
  EXPECT_TRUE(read_until(kChildText, shown, ready_at + kReady.size()));
}

TEST_F(PtyFixture, EachEndingSignalRestoresTheTerminalAndEndsTheProgramByThatSignal) {
  constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  for (int signal_number : kSignals) {
    const std::string what = strsignal(signal_number);
    SCOPED_TRACE(what);
    output.clear();
    answered.clear();
    status_known = false;
    start();
    ASSERT_EQ(kill(child, signal_number), 0);
    wait_for_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    expect_terminal_as_before(what);
    expect_restore_bytes(ready_at, what);
  }
}

TEST_F(PtyFixture, AStopRestoresTheTerminalAndAContinueDrawsTheScreenAgain) {
  start();
  ASSERT_EQ(kill(child, SIGTSTP), 0);
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  while (read_some(0)) {
  }
  expect_terminal_as_before("stopped");
  const size_t left = expect_restore_bytes(ready_at, "stopped");

  ASSERT_EQ(kill(child, SIGCONT), 0);
  size_t entered = 0, redrawn = 0;
  ASSERT_TRUE(read_until("\x1b[?1049h", entered, left));
  ASSERT_TRUE(read_until(kReady, redrawn, entered)) << "the whole screen comes back";
  termios running{};
  ASSERT_EQ(tcgetattr(slave, &running), 0);
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO | ISIG), 0u);

  ASSERT_EQ(kill(child, SIGTERM), 0);
  wait_for_end();
  expect_terminal_as_before("after the continue");
  expect_restore_bytes(redrawn, "after the continue");
}

TEST_F(PtyFixture, ThePictureGoesOutAsSixelAgainForEachFadeStep) {
  start();
  ASSERT_EQ(write(master, "\x1b[103u", 7), 7);  // g
  size_t picture = 0, faded = 0, text = 0;
  ASSERT_TRUE(read_until("\x1bP", picture, ready_at)) << "a sixel image for the graphics mode";
  ASSERT_TRUE(read_until("\x1b\\", picture, picture)) << "the whole image";
  ASSERT_EQ(write(master, "\x1b[112u", 7), 7);  // p
  ASSERT_TRUE(read_until("\x1bP", faded, picture)) << "the image again with the new colours";
  ASSERT_TRUE(read_until("\x1b\\", faded, faded));
  ASSERT_EQ(write(master, "\x1b[116u", 7), 7);  // t
  ASSERT_TRUE(read_until("\x1b[2J", text, faded)) << "the picture cleared for the text screen";
  ASSERT_EQ(write(master, "\x1b[113u", 7), 7);  // q
  wait_for_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(output.find("\x1bP", text), std::string::npos) << "no picture once back in text mode";
  expect_terminal_as_before("after the picture");
}

TEST_F(PtyFixture, TheImageAfterAHandOverTakesTheTerminalOverWithoutSettingItUpAgain) {
  start();
  ASSERT_EQ(write(master, "\x1b[104u", 7), 7);  // h
  size_t second = 0;
  ASSERT_TRUE(read_until(kSecondImage, second, ready_at)) << "the second image shows its line";
  ASSERT_EQ(write(master, "\x1b[113u", 7), 7);  // q
  wait_for_end();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expect_terminal_as_before("after the hand-over");
  const size_t left = expect_restore_bytes(second, "after the hand-over");

  const std::string session = output.substr(0, left);
  EXPECT_EQ(session.find("\x1b[?1049h"), session.rfind("\x1b[?1049h")) << "the alternate screen entered once";
  EXPECT_EQ(session.find("\x1b[>31u"), session.rfind("\x1b[>31u")) << "the keyboard flags pushed once";
  EXPECT_EQ(session.find("\x1b[?1049l"), std::string::npos) << "not left across the exec";
  EXPECT_EQ(session.find("\x1b[2J", ready_at), std::string::npos) << "no clear, so no flash";
  EXPECT_NE(session.find(kReady, ready_at + 1), std::string::npos) << "the new image draws the whole screen";
}

}  // namespace
}  // namespace korvanta
