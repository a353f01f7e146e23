// The programs that join a session map none of the window's, the sixel
// pictures' or the PNG dumps' libraries: not by their dynamic sections,
// and not while they run in a window session whose leading process shows
// the window.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/frontends/window_test_display.h"
#include "tests/support/temp_folder.h"

namespace korvanta::e2e {
namespace {

// The host libraries only the modules may bring in.
const std::regex kModuleLibraries("libSDL2|libsixel|libpng");

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
    pclose(pipe);
  }
  return out;
}

TEST(LeanProcesses, NoProgramOfTheKitNeedsTheModulesLibraries) {
  // The programs a user starts, and the demo main module's program as
  // KORVANTA.OVL carries it.
  const std::string programs[] = {KORVANTA_STARTER_PROGRAM, KORVANTA_INSTALLER_PROGRAM, KORVANTA_COMMAND_PROGRAM,
                                  std::string(KORVANTA_DEMO_MODULE) + ".program"};
  for (const std::string& program : programs) {
    const std::string dynamic = shell_output("readelf -d '" + program + "' 2>&1");
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << program << ":\n" << dynamic;
    EXPECT_FALSE(std::regex_search(dynamic, kModuleLibraries)) << program << ":\n" << dynamic;
  }
}

// Children of `pid`, from /proc.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream list(
      read_host_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

TEST(LeanProcesses, AJoiningInterpreterMapsNoneOfThemBesideAWindow) {
  VirtualDisplay display;
  std::string why;
  if (!display.start(why)) GTEST_SKIP() << "no X server: " << why;
  TempFolder folder;
  // The leading interpreter shows the window and runs a second one, which
  // joins its machine and waits at its prompt for keys from the window.
  const pid_t leader = fork();
  if (leader == 0) {
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, STDIN_FILENO);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    if (chdir(folder.path().c_str()) != 0) _exit(126);
    for (const char* name : {"KORVANTA_MACHINE_FD", "KORVANTA_DUMP", "KORVANTA_WAV", "KORVANTA_MACHINE"}) {
      unsetenv(name);
    }
    setenv("KORVANTA_FRONTEND", "window", 1);
    setenv("KORVANTA_PREFIX", folder.path().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(KORVANTA_COMMAND_PROGRAM, "korvanta-command", "/C", "Z:\\COMMAND.COM", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(leader, 0);
  // The joining interpreter has mapped the machine once it is at its prompt.
  std::string leader_maps, joiner_maps;
  pid_t joiner = 0;
  for (int tries = 0; tries < 500 && joiner_maps.find("korvanta-machine") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<pid_t> children = children_of(leader);
    if (children.empty()) continue;
    joiner = children.front();
    joiner_maps = read_host_file("/proc/" + std::to_string(joiner) + "/maps");
  }
  // What it loads, it loads on its way to the prompt; give it that time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (joiner > 0) joiner_maps = read_host_file("/proc/" + std::to_string(joiner) + "/maps");
  leader_maps = read_host_file("/proc/" + std::to_string(leader) + "/maps");
  if (joiner > 0) kill(joiner, SIGKILL);
  kill(leader, SIGKILL);
  waitpid(leader, nullptr, 0);

  ASSERT_NE(joiner_maps.find("korvanta-machine"), std::string::npos) << "no joining interpreter came up";
  // The session is a window's: its leading process has the module and SDL2.
  EXPECT_NE(leader_maps.find("korvanta-window.so"), std::string::npos) << leader_maps;
  EXPECT_NE(leader_maps.find("libSDL2"), std::string::npos);
  EXPECT_FALSE(std::regex_search(joiner_maps, kModuleLibraries)) << joiner_maps;
  EXPECT_FALSE(std::regex_search(joiner_maps, std::regex("korvanta-(window|sixel|png)\\.so"))) << joiner_maps;
}

// A hand-over's module runs from memory, where no folder says where the
// modules are: it shows the window through the folder the session's first
// program found.
TEST(LeanProcesses, AHandedOverModuleFindsTheWindowModuleFromMemory) {
  VirtualDisplay display;
  std::string why;
  if (!display.start(why)) GTEST_SKIP() << "no X server: " << why;
  TempFolder folder;
  const std::string diskette = folder.path() + "/diskette";
  std::filesystem::create_directories(diskette);
  std::filesystem::copy_file(KORVANTA_TEST_MODULE, diskette + "/HANDTEST.OVL");
  const ProgramRun run =
      run_program({KORVANTA_HAND_OVER_PROBE,
                   {"HANDTEST.OVL"},
                   "",
                   {{"KORVANTA_FRONTEND", "window"}, {"KORVANTA_DRIVE_A", diskette}, {"SDL_AUDIODRIVER", "dummy"}}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace korvanta::e2e
