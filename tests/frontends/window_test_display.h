// An X server of a test's own (Xvfb), so that no window of a test reaches
// a person's desktop. While it runs, DISPLAY names it and SDL is told to
// use X11; both are put back when it stops.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace korvanta {

class VirtualDisplay {
 public:
  // False, with `why` set, when no X server can be started (Xvfb missing).
  bool start(std::string& why) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1100x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes its display number once it takes clients.
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10'000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty()) {
      why = "Xvfb (Debian: xvfb) did not start";
      stop();
      return false;
    }
    keep("DISPLAY", display_);
    keep("SDL_VIDEODRIVER", driver_);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    put_back("DISPLAY", display_);
    put_back("SDL_VIDEODRIVER", driver_);
  }

  ~VirtualDisplay() { stop(); }

 private:
  static void keep(const char* name, std::optional<std::string>& value) {
    const char* now = std::getenv(name);
    value = now == nullptr ? std::nullopt : std::optional<std::string>(now);
  }
  static void put_back(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  pid_t pid_ = -1;
  std::optional<std::string> display_, driver_;
};

}  // namespace korvanta
