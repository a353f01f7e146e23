// An X server of a test's own (Xvfb), so that no window of a test reaches
// a person's desktop. While it runs, DISPLAY names it, SDL is told to use
// X11 and to draw in software (the same on every machine, no GPU driver
// loaded), and D-Bus that this display has no session bus (else it tries
// to start one for it); all is put back when it stops.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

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
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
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
    for (auto& [name, kept] : kept_) keep(name, kept);
    environment_set_ = true;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
  }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    if (environment_set_) {
      for (const auto& [name, kept] : kept_) put_back(name, kept);
    }
    environment_set_ = false;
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
  bool environment_set_ = false;
  std::pair<const char*, std::optional<std::string>> kept_[5] = {{"DISPLAY", {}},
                                                                 {"SDL_VIDEODRIVER", {}},
                                                                 {"SDL_RENDER_DRIVER", {}},
                                                                 {"SDL_FRAMEBUFFER_ACCELERATION", {}},
                                                                 {"DBUS_SESSION_BUS_ADDRESS", {}}};
};

}  // namespace korvanta
