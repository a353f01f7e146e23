// The programs of a session end with its leader: the interpreter leads, the
// installed starter runs as its child (C:\KORVANTA> KORVANTA.EXE) and is in
// its title pictures or has handed over to the demo main module, which waits
// for a key over the second picture. However the leader dies, the starter's
// process is gone within a second, never left running on its own.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/support/child_program.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

// Only a guard against a hang, never a measure of speed.
constexpr auto kGiveUp = std::chrono::seconds(60);

// One session: the leader's process, the write end of its key input (kept
// open and empty, so that a key wait waits) and its transcript's file.
class LeadSession {
 public:
  LeadSession(const std::string& folder, const char* clock) : out_file_(folder + "/out.txt") {
    const std::string installed = folder + "/c/KORVANTA";
    fs::create_directories(installed);
    for (const auto& file : fs::directory_iterator(KORVANTA_DIST_FOLDER)) {
      fs::copy_file(file.path(), installed + "/" + file.path().filename().string());
    }
    const std::string prefix = "KORVANTA_PREFIX=" + folder + "/prefix";
    const std::string drive = "KORVANTA_DRIVE_C=" + folder + "/c";
    const std::string clock_variable = std::string("KORVANTA_CLOCK=") + clock;
    const char* env[] = {prefix.c_str(),       drive.c_str(), clock_variable.c_str(), "KORVANTA_FRONTEND=headless",
                         "PATH=/usr/bin:/bin", nullptr};
    int keys[2];
    if (pipe(keys) != 0) return;
    leader_ = fork();
    if (leader_ == 0) {
      const int out = open(out_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open((folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // A leader killed by SIGSEGV leaves no core file behind.
      const rlimit no_core{0, 0};
      if (out < 0 || err < 0 || dup2(keys[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
          chdir(installed.c_str()) != 0 || setrlimit(RLIMIT_CORE, &no_core) != 0) {
        _exit(126);
      }
      close(keys[1]);
      execle(KORVANTA_COMMAND_PROGRAM, "korvanta-command", "/C", "KORVANTA.EXE", static_cast<char*>(nullptr), env);
      _exit(127);
    }
    close(keys[0]);
    keys_ = keys[1];
  }
  ~LeadSession() {
    if (keys_ >= 0) close(keys_);
    if (leader_ > 0) {
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    if (program_ > 0) kill(program_, SIGKILL);
  }
  LeadSession(const LeadSession&) = delete;
  LeadSession& operator=(const LeadSession&) = delete;

  // The starter's process once `ready` holds for it and the transcript so
  // far; 0 until then.
  pid_t program_when(const std::function<bool(pid_t, const std::string&)>& ready) {
    const pid_t program = child_of(leader_);
    if (program > 0 && ready(program, read_host_file(out_file_))) program_ = program;
    return program_;
  }
  void kill_leader(int signal) {
    kill(leader_, signal);
    waitpid(leader_, nullptr, 0);
    leader_ = 0;
  }

 private:
  std::string out_file_;
  pid_t leader_ = -1;
  int keys_ = -1;
  pid_t program_ = 0;
};

bool in_graphics(const std::string& transcript) { return transcript.find(kGraphicsLine) != std::string::npos; }

struct Stage {
  const char* what;
  const char* clock;
  std::function<bool(pid_t, const std::string&)> ready;
};

TEST(LeaderEnd, NoProgramOfTheSessionOutlivesItsLeader) {
  const Stage kStages[] = {
      // On the real clock the first point in the graphics mode is the first
      // pause of the pictures, seconds before their end.
      {"during the title pictures", "real", [](pid_t, const std::string& out) { return in_graphics(out); }},
      {"during the main module's key wait", "virtual",
       [](pid_t program, const std::string& out) { return in_graphics(out) && reads_stdin(program); }},
  };
  constexpr int kSignals[] = {SIGKILL, SIGTERM, SIGHUP, SIGSEGV};
  // A session for each stage and signal, all at once.
  struct Case {
    Case(const Stage& at, int with) : stage(at), signal(with), session(folder.path(), at.clock) {}
    const Stage& stage;
    int signal;
    TempFolder folder;
    LeadSession session;
    pid_t program = 0;
  };
  std::vector<std::unique_ptr<Case>> cases;
  for (const Stage& stage : kStages) {
    for (int signal : kSignals) cases.push_back(std::make_unique<Case>(stage, signal));
  }
  for (auto until = steady_clock::now() + kGiveUp; steady_clock::now() < until;) {
    bool all = true;
    for (auto& c : cases) {
      if (c->program == 0) c->program = c->session.program_when(c->stage.ready);
      all &= c->program > 0;
    }
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (auto& c : cases) {
    const std::string what = std::string(c->stage.what) + ", SIG" + sigabbrev_np(c->signal);
    ASSERT_GT(c->program, 0) << what << ": the starter never got there";
    c->session.kill_leader(c->signal);
    const auto until = steady_clock::now() + std::chrono::seconds(1);
    while (!has_ended(c->program) && steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(has_ended(c->program)) << what << ": the starter runs on without its leader";
  }
}

}  // namespace
}  // namespace korvanta::e2e
