// A child process in namespaces of its own (a PID namespace, a mount
// namespace), for the tests of what the DOS drives do when another program
// sees other process ids or other mounts than this one.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace korvanta {

struct NamespaceChild {
  bool separate = false;  // the child had the namespaces asked for
  bool ended = false;     // the body ran to its end
  std::string report;     // what the body returned: empty when all went well
};

// Runs `body` in a child that first leaves for new namespaces of the kinds
// in `kinds` (CLONE_NEWPID, CLONE_NEWNS), with a user namespace of its own
// where the kernel refuses them to this user. Where it refuses that too,
// the body runs in a plain child; it is told which. Mounts the body makes
// in its mount namespace stay there. The body runs in a second child, the
// first process of a new PID namespace.
inline NamespaceChild run_in_namespaces(int kinds, const std::function<std::string(bool separate)>& body) {
  NamespaceChild result;
  int ends[2];
  if (pipe(ends) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    bool separate = unshare(kinds) == 0 || unshare(kinds | CLONE_NEWUSER) == 0;
    if (separate && (kinds & CLONE_NEWNS) != 0) {
      separate = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    const pid_t inner = fork();
    if (inner == 0) {
      const std::string report = std::string(separate ? "1" : "0") + body(separate);
      for (size_t put = 0; put < report.size();) {
        const ssize_t now = write(ends[1], report.data() + put, report.size() - put);
        if (now <= 0) _exit(1);
        put += static_cast<size_t>(now);
      }
      _exit(0);
    }
    int status = -1;
    _exit(inner > 0 && waitpid(inner, &status, 0) == inner && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  close(ends[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = -1;
  if (child < 0 || waitpid(child, &status, 0) != child) return result;
  result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !text.empty();
  if (!text.empty()) {
    result.separate = text[0] == '1';
    result.report = text.substr(1);
  }
  return result;
}

}  // namespace korvanta
