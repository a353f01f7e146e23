/*
 * Gives the terminal back its original settings when the process ends or is stopped, and sets it
 * up again when it goes on. arm_terminal_restore() records the target and the process, then
 * installs the signal handlers and the exit hook. set_terminal_restore_bytes() supplies the
 * sequences that the handlers and restore_terminal() write. Interrupt, quit, resize and continue
 * signals become single bytes in a pipe, read through terminal_event_fd() outside the handlers.
 */
#include "frontends/terminal/terminal_restore.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvanta {
namespace {

struct Bytes {
  char data[kRestoreBytesMax];
  size_t length;
};
struct Slot {
  Bytes leave;
  Bytes enter;
};

// Plain data only: the handlers read it at any moment.
RestoreTarget g_target{};
pid_t g_pid = 0;
Slot g_slots[2] = {};
std::atomic<int> g_slot{0};
std::atomic<bool> g_armed{false};
// Set by the first restore and not cleared: from then on stop and break signals take their default
// action.
std::atomic<bool> g_restored{false};
int g_events[2] = {-1, -1};

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// write() may take only part of the data, so the loop goes on from there; an interrupted call is
// retried, and any other error drops the rest.
void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
}

// A forked child inherits the handlers and g_armed but has another pid, so it leaves the parent's
// terminal alone.
bool ours() { return g_armed.load() && getpid() == g_pid; }

// `epilogue` goes out while the terminal still takes bytes as they are.
void put_terminal_back(std::string_view epilogue = {}) {
  const Bytes& leave = g_slots[g_slot.load()].leave;
  write_all(g_target.output_fd, leave.data, leave.length);
  write_all(g_target.output_fd, epilogue.data(), epilogue.size());
  tcsetattr(g_target.settings_fd, TCSANOW, &g_target.original);
  // Keys the terminal sent in its program modes are not for the shell.
  tcflush(g_target.settings_fd, TCIFLUSH);
}

void set_terminal_up_again() {
  tcsetattr(g_target.settings_fd, TCSANOW, &g_target.running);
  const Bytes& enter = g_slots[g_slot.load()].enter;
  write_all(g_target.output_fd, enter.data, enter.length);
}

// What the program wrote on stderr while the screen was up, now where the
// person can read it.
void release_stderr() {
  if (g_target.real_stderr_fd < 0) return;
  // Writing left the offset at the end, so it goes back to 0 first; where stderr cannot seek,
  // nothing is copied and only the descriptor is put back.
  if (lseek(STDERR_FILENO, 0, SEEK_SET) == 0) {
    char buffer[1024];
    ssize_t got;
    while ((got = read(STDERR_FILENO, buffer, sizeof buffer)) > 0) {
      write_all(g_target.real_stderr_fd, buffer, static_cast<size_t>(got));
    }
  }
  dup2(g_target.real_stderr_fd, STDERR_FILENO);
}

void report_event(char event) {
  // The pipe does not block: when it is full the byte is dropped rather than hanging the handler.
  if (g_events[1] >= 0) {
    ssize_t ignored = write(g_events[1], &event, 1);
    (void)ignored;
  }
}

// A signal is blocked while its own handler runs, so the raised one stays pending and takes its
// default action once the handler returns. After SIGSEGV the parent process thus still sees a
// death by SIGSEGV.
void raise_with_default(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void on_ending_signal(int signal_number) {
  restore_terminal();
  raise_with_default(signal_number);
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  if (!ours() || g_restored.load()) {
    raise_with_default(signal_number);
    errno = saved_errno;
    return;
  }
  put_terminal_back();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop{}, before{};
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // Without this the raise would stay pending until the handler returned, and the terminal would
  // be set up again before the stop.
  pthread_sigmask(SIG_UNBLOCK, &stop, &before);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  struct sigaction again {};
  again.sa_handler = on_stop_signal;
  again.sa_flags = SA_RESTART;
  sigemptyset(&again.sa_mask);
  // The stop needed SIG_DFL; without the handler back in place, the next Ctrl-Z would leave the
  // terminal in the program's modes.
  sigaction(SIGTSTP, &again, nullptr);
  if (!g_restored.load()) {
    set_terminal_up_again();
    report_event(kEventResumed);
  }
  errno = saved_errno;
}

void on_event_signal(int signal_number) {
  const int saved_errno = errno;
  // Outside the frontend's lifetime (a forked child, or after the end) a
  // break signal does what it does by default.
  const bool breaks = signal_number == SIGINT || signal_number == SIGQUIT;
  if (breaks && (!ours() || g_restored.load())) {
    raise_with_default(signal_number);
    errno = saved_errno;
    return;
  }
  switch (signal_number) {
    case SIGINT:
      report_event(kEventInterrupt);
      break;
    case SIGQUIT:
      report_event(kEventQuit);
      break;
    case SIGWINCH:
      report_event(kEventResize);
      break;
    // SIGSTOP cannot be caught, so after such a stop only SIGCONT tells the reader to ask for a
    // redraw.
    case SIGCONT:
      report_event(kEventResumed);
      break;
    default:
      break;
  }
  errno = saved_errno;
}

// A signal the person's shell ignores (nohup) stays ignored.
void install(int signal_number, void (*handler)(int), bool keep_ignored) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  struct sigaction before {};
  sigaction(signal_number, nullptr, &before);
  if (keep_ignored && before.sa_handler == SIG_IGN) return;
  sigaction(signal_number, &action, nullptr);
}

void store(Bytes& bytes, std::string_view text) {
  bytes.length = std::min(text.size(), kRestoreBytesMax);
  std::memcpy(bytes.data, text.data(), bytes.length);
}

void restore_at_exit() { restore_terminal(); }

}  // namespace

void arm_terminal_restore(const RestoreTarget& target) {
  if (g_armed.load()) return;
  g_target = target;
  g_pid = getpid();
  if (pipe2(g_events, O_CLOEXEC | O_NONBLOCK) != 0) g_events[0] = g_events[1] = -1;
  g_armed.store(true);
  for (int signal_number : kCrashSignals) install(signal_number, on_ending_signal, false);
  for (int signal_number : kEndSignals) install(signal_number, on_ending_signal, true);
  install(SIGTSTP, on_stop_signal, true);
  install(SIGINT, on_event_signal, true);
  install(SIGQUIT, on_event_signal, true);
  install(SIGWINCH, on_event_signal, false);
  install(SIGCONT, on_event_signal, false);
  // _Exit() skips this hook, which is why end_from_notice() calls restore_terminal() itself.
  std::atexit(restore_at_exit);
}

// With slot 0 in use, slot 1 is filled and g_slot becomes 1; the next call fills slot 0. Calls
// must not overlap, or both would fill the same slot.
void set_terminal_restore_bytes(std::string_view leave, std::string_view enter) {
  // Fill the slot the handlers do not read, then hand it over whole.
  const int next = 1 - g_slot.load();
  store(g_slots[next].leave, leave);
  store(g_slots[next].enter, enter);
  g_slot.store(next);
}

void restore_terminal(std::string_view epilogue) {
  // The exchange lets one caller through, be it the session's end, the exit hook or a signal that
  // interrupts either; later calls do nothing, their epilogue included.
  if (!ours() || g_restored.exchange(true)) return;
  const int saved_errno = errno;
  put_terminal_back(epilogue);
  release_stderr();
  errno = saved_errno;
}

int terminal_event_fd() { return g_events[0]; }

}  // namespace korvanta
