// A built program run as a child process the way a terminal's session runs
// it: a key script on stdin, stdout and stderr caught in files, a start
// folder, exactly the environment given, and a process group of its own, so
// that a test can signal the program and its children as a closed terminal
// does. For the tests that start the interpreter and read what it left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

// How a child ended and what it wrote.
struct ChildEnd {
  int status = -1;         // exit status, or -1 when a signal ended it
  int signal = 0;          // the signal that ended it, or 0
  std::string transcript;  // stdout: the headless transcript
  std::string err;
};

using ChildEnvironment = std::map<std::string, std::string>;

// One child at a time; the destructor kills a child still running, with
// its group, and waits for it, so no program outlives its test.
class ChildProgram {
 public:
  // Keeps the key script and the caught output in `files` (a test's folder).
  explicit ChildProgram(std::filesystem::path files) : files_(std::move(files)) {}
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Starts `argv` (argv[0] the program's path) in `start_folder` (this
  // process's folder when empty) with `environment` and nothing else,
  // `keys` on stdin.
  void start(const std::vector<std::string>& argv, const ChildEnvironment& environment,
             const std::filesystem::path& start_folder, std::string_view keys);
  // Runs `body` in a forked child of this test process instead, `keys` on
  // stdin, its return value the child's exit status: for code that must
  // not run in the test process (a module once loaded stays loaded; the
  // launcher takes over the process's streams and signals).
  void start(const std::function<int()>& body, std::string_view keys);
  ChildEnd wait_for_end();
  // The same, but kills the child's group once `limit` has passed, so a
  // test never hangs; a child killed so ends with status -1.
  ChildEnd wait_for_end(std::chrono::milliseconds limit);
  // Sends `signal` to the child's whole process group and waits for it.
  ChildEnd stop(int signal);
  // Sends `signal` to the child's whole process group and returns at once
  // (SIGSTOP and SIGCONT: a machine too busy to run the program).
  void send(int signal) const;
  bool running() const { return child_ > 0; }

 private:
  // Forks with the key script on stdin and the output files as stdout and
  // stderr, in `folder` unless empty; true in the child.
  bool fork_redirected(const std::string& folder, std::string_view keys);
  // What waitpid told of the child (`ended`: it did end), with its output.
  ChildEnd collect(bool ended, int status);

  std::filesystem::path files_;
  pid_t child_ = -1;
};

// Watching the processes a session starts, by their entries in /proc.
// The first child of `parent` (0 for none): a program the session started.
pid_t child_of(pid_t parent);
// True while `pid` sits in a read of its standard input: waiting for a key.
bool reads_stdin(pid_t pid);
// True once `pid` has ended: gone, or a zombie that no one has reaped yet.
bool has_ended(pid_t pid);

// The rows of the headless transcript's last end point ("=== nnnn end ==="),
// as written (UTF-8); none when the transcript has no end point.
std::vector<std::string> end_point_rows(std::string_view transcript);
// `row` without its trailing blanks.
std::string trimmed_row(std::string_view row);
// The end point's rows trimmed, each followed by a line feed: the screen as
// one text for a test that looks for a line in it.
std::string end_point_text(std::string_view transcript);

}  // namespace korvanta
