/*
 * Forks a child with its standard streams redirected to files, then waits for it or signals its
 * process group and reports its end together with the files' text. Both start() forms go through
 * fork_redirected(), and each way of waiting ends in collect(), which clears child_ so that
 * another child may start. The free functions look up processes in /proc and cut the last end
 * point out of a transcript.
 */
#include "tests/support/child_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_folder.h"

namespace korvanta {

namespace {

// The state letter and parent of /proc/PID/stat; state 0 when `pid` is gone.
struct ProcessStat {
  char state = 0;
  pid_t parent = 0;
};

ProcessStat process_stat(const std::string& pid) {
  const std::string stat = read_host_file("/proc/" + pid + "/stat");
  // The program name stands in parentheses and may itself hold blanks or a ')', so the fields are
  // read after the last one: "12 (a) b) S 7" gives state S and parent 7.
  const size_t name_end = stat.rfind(')');
  ProcessStat found;
  if (name_end == std::string::npos) return found;
  std::istringstream rest(stat.substr(name_end + 1));
  rest >> found.state >> found.parent;
  return found;
}

}  // namespace

pid_t child_of(pid_t parent) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(processes)) {
    // Process folders are named by number; skipping the other entries also keeps stoi from
    // throwing.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    // The walk goes on after a match, so of several children the one listed last is returned.
    if (process_stat(entry->d_name).parent == parent) found = static_cast<pid_t>(std::stoi(entry->d_name));
  }
  closedir(processes);
  return found;
}

bool reads_stdin(pid_t pid) {
  // The line starts with the system call's number and its first argument: on x86-64 call 0 is
  // read, and 0x0 is descriptor 0.
  return read_host_file("/proc/" + std::to_string(pid) + "/syscall").starts_with("0 0x0 ");
}

bool has_ended(pid_t pid) {
  const char state = process_stat(std::to_string(pid)).state;
  return state == 0 || state == 'Z';
}

ChildProgram::~ChildProgram() {
  if (running()) stop(SIGKILL);
}

void ChildProgram::start(const std::vector<std::string>& argv, const ChildEnvironment& environment,
                         const std::filesystem::path& start_folder, std::string_view keys) {
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in the child of a threaded process.
  std::vector<std::string> strings = argv;
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
  // The pointers are taken only once the strings are complete, because a growing vector would move
  // them. execve needs a null pointer at the end of both lists.
  std::vector<char*> arguments;
  for (auto& s : strings) arguments.push_back(s.data());
  arguments.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  if (fork_redirected(start_folder.string(), keys)) {
    // Only the child gets here, and execve returns only on failure; _exit then skips the exit
    // handlers copied from the test process.
    execve(arguments[0], arguments.data(), envp.data());
    _exit(127);
  }
}

void ChildProgram::start(const std::function<int()>& body, std::string_view keys) {
  if (fork_redirected({}, keys)) {
    const int status = body();
    // _exit does not flush stdio, so output still buffered would be missing from the caught files.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
  }
}

bool ChildProgram::fork_redirected(const std::string& folder, std::string_view keys) {
  if (running()) throw std::logic_error("a child is still running");
  const std::string keys_file = (files_ / "keys.txt").string();
  const std::string out_file = (files_ / "out.txt").string();
  const std::string err_file = (files_ / "err.txt").string();
  write_host_file(keys_file, keys);
  // Unwritten output of the test runner must not reach the child's files.
  std::fflush(stdout);
  std::fflush(stderr);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("cannot fork a child");
  if (child_ == 0) {
    setpgid(0, 0);
    const int in = open(keys_file.c_str(), O_RDONLY);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so a relative files_ still means the test process's
    // folder. Status 126 marks a failed set-up, as against 127 for a failed execve.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        (!folder.empty() && chdir(folder.c_str()) != 0)) {
      _exit(126);
    }
    return true;
  }
  // Both sides set the group, so a signal sent at once reaches it.
  setpgid(child_, child_);
  return false;
}

ChildEnd ChildProgram::wait_for_end() {
  int status = 0;
  const bool ended = child_ > 0 && waitpid(child_, &status, 0) == child_;
  return collect(ended, status);
}

ChildEnd ChildProgram::wait_for_end(std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (child_ > 0) {
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) return collect(true, status);
    if (done < 0 || std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child that ended just after the last poll is still unreaped, so its own exit status is
  // reported despite the kill.
  return stop(SIGKILL);
}

ChildEnd ChildProgram::collect(bool ended, int status) {
  ChildEnd result;
  if (ended && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (ended && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  child_ = -1;
  result.transcript = read_host_file(files_ / "out.txt");
  result.err = read_host_file(files_ / "err.txt");
  return result;
}

ChildEnd ChildProgram::stop(int signal) {
  // The negative number addresses the whole group. The wait that follows has no limit, so a child
  // that survives the signal holds the caller until it ends.
  if (child_ > 0) kill(-child_, signal);
  return wait_for_end();
}

void ChildProgram::send(int signal) const {
  if (child_ > 0) kill(-child_, signal);
}

std::vector<std::string> end_point_rows(std::string_view transcript) {
  static constexpr std::string_view kEndHead = " end ===\n";
  const size_t point = transcript.rfind(kEndHead);
  std::vector<std::string> rows;
  if (point == std::string_view::npos) return rows;
  std::string_view rest = transcript.substr(point + kEndHead.size());
  while (!rest.empty()) {
    // A last row without a line feed is kept, and a closing line feed adds no empty row: "a\nb\n"
    // and "a\nb" both give a and b.
    const size_t end = rest.find('\n');
    rows.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return rows;
}

std::string trimmed_row(std::string_view row) {
  const size_t end = row.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(row.substr(0, end + 1));
}

std::string end_point_text(std::string_view transcript) {
  std::string text;
  for (const std::string& row : end_point_rows(transcript)) text += trimmed_row(row) + "\n";
  return text;
}

}  // namespace korvanta
