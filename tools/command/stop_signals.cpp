#include "tools/command/stop_signals.h"

#include <signal.h>
#include <string.h>

#include <array>
#include <string>

#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGHUP, SIGINT};
constexpr int kSignalStatusBase = 128;

volatile sig_atomic_t g_caught = 0;
std::array<struct sigaction, kStopSignals.size()> g_before{};

void note(int signal) {
  if (g_caught == 0) g_caught = signal;
}

}  // namespace

StopSignals::StopSignals() {
  g_caught = 0;
  struct sigaction action {};
  action.sa_handler = note;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write in progress returns, the copy looks.
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &action, &g_before[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) sigaction(kStopSignals[i], &g_before[i], nullptr);
}

int StopSignals::caught() { return g_caught; }

void end_for_signal(int signal) {
  // The earlier handling is back (the guard is gone by now); a default one
  // ends the process as the signal would have.
  raise(signal);
  const char* name = sigabbrev_np(signal);
  const std::string said = name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
  throw SessionEnded{kSignalStatusBase + signal,
                     "stopped by " + said + " while copying; the target was left as it was"};
}

}  // namespace korvanta
