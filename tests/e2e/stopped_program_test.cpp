// A program that dies in the graphics mode: the installed starter hands
// over to the demo main module, which waits for a key over the second title
// picture; killed there, it cannot put the display back, so the
// interpreter that started it does, and says what happened.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/program_run.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// Only a guard against a hang, never a measure of speed.
constexpr auto kGiveUp = std::chrono::seconds(60);

TEST(StoppedProgram, AModuleKilledInTheGraphicsModeLeavesThePromptReadable) {
  TempFolder folder;
  const std::string installed = folder.path() + "/c/KORVANTA";
  fs::create_directories(installed);
  for (const auto& file : fs::directory_iterator(KORVANTA_DIST_FOLDER)) {
    fs::copy_file(file.path(), installed + "/" + file.path().filename().string());
  }
  const std::string out_file = folder.path() + "/out.txt";
  const std::string err_file = folder.path() + "/err.txt";
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  const pid_t interpreter = fork();
  if (interpreter == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(keys[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(installed.c_str()) != 0) {
      _exit(126);
    }
    close(keys[1]);
    const std::string prefix = "KORVANTA_PREFIX=" + folder.path() + "/prefix";
    const std::string drive = "KORVANTA_DRIVE_C=" + folder.path() + "/c";
    const char* env[] = {prefix.c_str(),           drive.c_str(),        "KORVANTA_FRONTEND=headless",
                         "KORVANTA_CLOCK=virtual", "PATH=/usr/bin:/bin", nullptr};
    execle(KORVANTA_COMMAND_PROGRAM, "korvanta-command", "/C", "KORVANTA.EXE", static_cast<char*>(nullptr), env);
    _exit(127);
  }
  close(keys[0]);
  ASSERT_GT(interpreter, 0);

  // The key input stays open and empty: the module waits over its picture.
  pid_t program = 0;
  const auto until = std::chrono::steady_clock::now() + kGiveUp;
  while (std::chrono::steady_clock::now() < until) {
    program = child_of(interpreter);
    if (program > 0 && read_host_file(out_file).find("(graphics mode 12h") != std::string::npos &&
        reads_stdin(program)) {
      break;
    }
    program = 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(program, 0) << "the module waited for a key in the graphics mode:\n" << read_host_file(out_file);
  ASSERT_EQ(kill(program, SIGKILL), 0);
  close(keys[1]);
  int status = 0;
  ASSERT_EQ(waitpid(interpreter, &status, 0), interpreter);

  const std::vector<TranscriptPoint> points = transcript_points(read_host_file(out_file));
  ASSERT_FALSE(points.empty());
  const TranscriptPoint& end = points.back();
  ASSERT_EQ(end.lines.size(), 25u) << "the end shows the text screen: " << end.head << "\n"
                                   << (end.lines.empty() ? "" : end.lines[0]);
  EXPECT_TRUE(end.lines[0].starts_with("Programm abgebrochen - KORVANTA.EXE")) << end.lines[0];
  EXPECT_NE(read_host_file(err_file).find("ended by signal 9 (SIGKILL"), std::string::npos) << read_host_file(err_file);
}

}  // namespace
}  // namespace korvanta::e2e
