/*
 * Runs launch_program in a child process with a chosen environment, input and arguments, and a
 * lambda in place of the program, then checks the exit status, the transcript on stdout and the
 * lines on stderr. A transcript consists of numbered points, each a header line such as "=== 0001
 * end ===" and the 25 lines of the screen. The tests cover normal ends, ended input, bad settings,
 * fallbacks, the dump folder, the speaker recording and the configuration file.
 */
#include "frontends/launcher.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "frontends/headless/wav_recorder.h"
#include "frontends/launch_settings.h"
#include "platform/bios/tone_queue.h"
#include "platform/dos/dos_state.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/session_end.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// Counts line ends, so a last line without one is not counted.
std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs launch_program in a child process, as a program's main would, with
// `keys` on stdin and stdout and stderr caught in files.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = temp_.string(); }

  // The body runs in the child, where a failed expectation or a changed variable would not reach
  // the test. It therefore reports through its return value, which becomes the exit status: 0 for
  // what was expected, another number otherwise.
  RunResult launch(std::vector<std::pair<std::string, std::string>> environment, std::string_view keys,
                   std::vector<std::string> arguments, const std::function<int(Machine&)>& body) {
    ChildProgram child(temp_.path());
    child.start(
        [&] {
          // Variables set where the tests are run would change the result, so they go first.
          for (const char* name : {"KORVANTA_FRONTEND", "KORVANTA_CLOCK", "KORVANTA_MACHINE", "KORVANTA_DUMP",
                                   "KORVANTA_WAV", "KORVANTA_MACHINE_FD"}) {
            unsetenv(name);
          }
          // The session's drive C: goes into the test's folder, never the user's prefix.
          setenv("KORVANTA_PREFIX", (folder_ + "/prefix").c_str(), 1);
          // Set last, so that a test's own values win over the lines above.
          for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
          arguments.insert(arguments.begin(), "prog");
          // The pointers are taken after the insert, which may move the strings. The list ends in
          // a null pointer, as main's argv does.
          std::vector<char*> argv;
          for (auto& argument : arguments) argv.push_back(argument.data());
          argv.push_back(nullptr);
          return launch_program(static_cast<int>(arguments.size()), argv.data(), {"prog"}, body);
        },
        keys);
    const ChildEnd ended = child.wait_for_end();
    EXPECT_EQ(ended.signal, 0) << "the child ended by a signal";
    return {ended.status, ended.transcript, ended.err};
  }

  TempFolder temp_{"korvanta-launcher"};
  std::string folder_;
};

// The program's name is left out and blanks inside an argument stay. In the last case 100
// characters, one blank and 26 characters make 127, and the other 74 are cut.
TEST(CommandTail, JoinsTheArgumentsWithBlanksAndKeeps127Characters) {
  struct Case {
    std::vector<std::string> arguments;
    std::string tail;
  };
  const Case kCases[] = {
      {{"prog"}, ""},
      {{"prog", "/M10:20"}, "/M10:20"},
      {{"prog", "/V", "/M10:20"}, "/V /M10:20"},
      {{"prog", "  /M10:20"}, "  /M10:20"},
      {{"prog", std::string(100, 'a'), std::string(100, 'b')}, std::string(100, 'a') + " " + std::string(26, 'b')},
  };
  // A copy, because argv needs pointers to characters that may be changed and the cases are const.
  for (auto item : kCases) {
    std::vector<char*> argv;
    for (auto& argument : item.arguments) argv.push_back(argument.data());
    EXPECT_EQ(command_tail(static_cast<int>(argv.size()), argv.data()), item.tail) << item.tail;
  }
}

TEST_F(LauncherTest, TheProgramFindsItsCommandTailAndEndsWithAnEndPoint) {
  RunResult run = launch({}, "", {"/V", "/M10:20"}, [](Machine& machine) {
    std::string tail = machine.state().program.command_tail;
    return tail == "/V /M10:20" && machine.frontend() != nullptr ? 0 : 9;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, 17), "=== 0001 end ===\n");
  // The header and 25 screen lines: the end point is the only one.
  EXPECT_EQ(line_count(run.out), 26u);
}

// The status carried by the exception becomes the exit status, and its text follows the program's
// name on stderr. The end point is still written.
TEST_F(LauncherTest, AnEndedSessionGivesItsStatusAndOneLine) {
  RunResult run = launch({}, "", {}, [](Machine&) -> int {
    throw SessionEnded{kExitInputEnded, "the key input ended"};
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "prog: the key input ended\n");
  EXPECT_EQ(run.out.substr(0, 17), "=== 0001 end ===\n");
}

TEST_F(LauncherTest, AnEndedInputIsReportedOnceAcrossTheProcessesOfASession) {
  // The numbers 7, 8 and 9 tell which step went wrong; a run as expected ends with kExitInputEnded
  // in both processes.
  RunResult run = launch({}, "", {}, [](Machine& machine) -> int {
    // A second program of the session, started as the interpreter is.
    setenv(kMachineFdVariable, std::to_string(machine.descriptor()).c_str(), 1);
    pid_t child = fork();
    if (child == 0) {
      char name[] = "korvanta-command";
      char* argv[] = {name, nullptr};
      // _exit keeps the forked child from returning into the body and running the parent's half of
      // it a second time.
      _exit(launch_program(1, argv, {"korvanta-command"}, [](Machine& attached) -> int {
        if (attached.frontend()->on_empty_poll(attached)) return 9;
        throw SessionEnded{kExitInputEnded, "the key input ended"};
      }));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kExitInputEnded) return 8;
    // The input is over for the whole session, so this poll must fail as well. The same exception
    // follows, but its line must not be printed again: stderr holds only the one from
    // korvanta-command.
    if (machine.frontend()->on_empty_poll(machine)) return 7;
    throw SessionEnded{kExitInputEnded, "the key input ended"};
  });
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "korvanta-command: the key input ended\n");
  // The child's end is not the session's end: one end point only.
  EXPECT_EQ(run.out.substr(0, 17), "=== 0001 end ===\n");
  EXPECT_EQ(line_count(run.out), 26u);
}

TEST_F(LauncherTest, ABadKeyNameEndsTheRunWithStatusTwo) {
  // The input holds two words. The first is a key and leaves point 0001; the second contains a
  // character that no key types, which ends the run with 2 before the body can return 0.
  RunResult run = launch({}, "a F\xC3\xB6o", {}, [](Machine& machine) {
    machine.frontend()->on_empty_poll(machine);
    machine.frontend()->on_empty_poll(machine);
    return 0;
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(line_count(run.err), 1u);
  EXPECT_NE(run.err.find("'F\xC3\xB6o'"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.substr(0, 17), "=== 0001 key ===\n");
}

TEST_F(LauncherTest, AnyOtherFailureIsOneLineAndStatusOne) {
  RunResult run = launch({}, "", {}, [](Machine&) -> int { throw std::runtime_error("the disk burned"); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "prog: the disk burned\n");
}

TEST_F(LauncherTest, BadSettingsStopBeforeTheProgramRuns) {
  const std::pair<std::string, std::string> kBad[] = {
      {"KORVANTA_MACHINE", "memory=2000"},
      {"KORVANTA_CLOCK", "slow"},
      {"KORVANTA_WAV", "/nonexistent-folder/x.wav"},
  };
  for (const auto& setting : kBad) {
    // The body would give status 9 if it ran, and even an end point would show in the transcript.
    RunResult run = launch({setting}, "", {}, [](Machine&) { return 9; });
    EXPECT_EQ(run.status, 2) << setting.first;
    EXPECT_EQ(line_count(run.err), 1u) << run.err;
    EXPECT_EQ(run.out, "") << setting.first;
  }
}

// The window's module missing from the folder the kit looks in: the
// session falls back to the headless frontend.
TEST_F(LauncherTest, AMissingFrontendFallsBackWithOneNotice) {
  // The folder exists but is empty, so the window's module cannot be found in it.
  const std::string no_modules = folder_ + "/no-modules";
  std::filesystem::create_directories(no_modules);
  const auto shown_headless = [](Machine& machine) {
    return machine.settings().frontend == FrontendKind::headless ? 0 : 9;
  };
  RunResult run =
      launch({{"KORVANTA_FRONTEND", "window"}, {"KORVANTA_MODULE_DIR", no_modules}}, "", {}, shown_headless);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(line_count(run.err), 1u);
  EXPECT_NE(run.err.find("window"), std::string::npos) << run.err;
}

TEST_F(LauncherTest, TheDumpFolderIsMadeAndGetsEveryPoint) {
  // Neither "points" nor "run1" exists yet; the launcher has to make both.
  std::string dump = folder_ + "/points/run1";
  RunResult run = launch({{"KORVANTA_DUMP", dump}}, "x", {}, [](Machine& machine) {
    machine.frontend()->on_empty_poll(machine);
    return 0;
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dump + "/0001.txt"));
  EXPECT_TRUE(std::filesystem::exists(dump + "/0001.attr"));
  // Point 0001 belongs to the key and 0002 to the end. The text file has the 25 screen lines
  // without the header of the transcript.
  EXPECT_EQ(line_count(read_host_file(dump + "/0002.txt")), 25u);
}

TEST_F(LauncherTest, TheSpeakerIsRecordedOnTheSessionsClock) {
  std::string wav = folder_ + "/speaker.wav";
  RunResult run = launch({{"KORVANTA_WAV", wav}}, "", {}, [](Machine& machine) {
    ToneQueue tones(machine);
    tones.push(0, 291);     // half a second of silence, in sound-clock ticks
    tones.push(2712, 291);  // then 440 Hz
    // Returning before the queue is empty would end the session, and with it the recording, too
    // early.
    tones.wait_empty();
    return 0;
  });
  EXPECT_EQ(run.status, 0);
  auto bytes = std::filesystem::file_size(wav);
  // Both tones last 291 ticks, 582 in all, or about one second. Converted to timer ticks and then
  // to samples of two bytes each, this gives the exact size of the file after its header.
  uint64_t end_sample = wav_sample_for_pit(582 * kPitTicksPerSoundTick);
  EXPECT_EQ(bytes, kWavHeaderBytes + 2 * end_sample);
}

}  // namespace
}  // namespace korvanta

namespace korvanta {
namespace {

// The file's unknown key and bad value are said once each, by line, and the
// program runs with the drive's defaults for them; a too-long line stops it.
TEST_F(LauncherTest, KorvantaConfLinesAreCheckedAndBadOnesIgnored) {
  // The launcher has not run yet, so the test makes the folder itself; without it the file could
  // not be written.
  std::filesystem::create_directories(folder_ + "/prefix");
  // The unnamed stream closes at the end of this statement, so the text is in the file before the
  // child reads it. The valid free line comes after the two bad ones, to show that reading goes on
  // past them.
  std::ofstream(folder_ + "/prefix/korvanta.conf") << "[drive_c]\nfrei = 5\nformat = huge\nfree = 850000\n";
  RunResult run = launch({}, "", {}, [](Machine& machine) {
    const DriveEntry& c = machine.state().dos.drives[kDriveC];
    return c.free_bytes == 850000 && c.format == DiskFormat::hard_disk ? 0 : 9;
  });
  EXPECT_EQ(run.status, 0);
  const std::string conf = folder_ + "/prefix/korvanta.conf";
  EXPECT_EQ(run.err, "prog: " + conf +
                         " line 2: unknown key 'frei' in [drive_c], ignored; the keys are folder, "
                         "free, format, fault\nprog: " +
                         conf +
                         " line 3: [drive_c] format 'huge' is not valid, "
                         "ignored; format takes hard, 360k, 720k, 1200k or 1440k\n");

  std::ofstream(conf) << "[drive_c]\n\nfolder = " << std::string(300, 'x') << "\n";
  run = launch({}, "", {}, [](Machine&) { return 0; });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "prog: " + conf + " line 3: longer than 200 characters (309)\n");
}

}  // namespace
}  // namespace korvanta
