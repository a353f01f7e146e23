#include "frontends/program_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/cp437.h"
#include "platform/machine/host_report.h"
#include "platform/machine/session_end.h"
#include "platform/machine/startup_check.h"

namespace korvanta {
namespace {

constexpr std::size_t kCommandTailLimit = 127;

// One line for a session that ends early. Every process of the session
// meets an ended key input once it waits for a key; only the first says so.
int report_session_end(const ProgramImage& image, Machine& machine, const SessionEnded& ended) {
  const bool said_before = ended.exit_status == kExitInputEnded && machine.state().session.input_ended.exchange(2) == 2;
  if (!ended.reason.empty() && !said_before) report(image, ended.reason);
  return ended.exit_status;
}

// A DOS too old or too little memory: the message stands on the screen
// and, once the host terminal is back, on stderr; no step runs.
int run_checked_body(const ProgramImage& image, Machine& machine, const std::function<int(Machine&)>& body,
                     std::string& refusal_line) {
  try {
    const std::string refusal = check_startup(machine, image.memory_bytes);
    if (refusal.empty()) return body(machine);
    refusal_line = cp437_to_utf8(refusal);
    return 0;
  } catch (const SessionEnded& ended) {
    return report_session_end(image, machine, ended);
  } catch (const std::exception& failure) {
    report(image, failure.what());
    return kExitFailure;
  } catch (...) {
    report(image, "stopped by a failure of an unknown kind");
    return kExitFailure;
  }
}

}  // namespace

void report(const ProgramImage& image, std::string_view line) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(image.name.size()), image.name.data(),
               static_cast<int>(line.size()), line.data());
}

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

void store_command_tail(Machine& machine, int argc, char** argv) {
  const std::string tail = command_tail(argc, argv);
  char* area = machine.state().program.command_tail;
  std::memset(area, 0, sizeof machine.state().program.command_tail);
  std::memcpy(area, tail.data(), tail.size());
}

int run_program_body(const ProgramImage& image, Machine& machine, Frontend& frontend,
                     const std::function<int(Machine&)>& body, std::string& refusal_line) {
  set_host_report_name(image.name);
  int status = run_checked_body(image, machine, body, refusal_line);
  // A session that ended early still gets its end point (once).
  try {
    frontend.on_program_end(machine);
  } catch (const std::exception& failure) {
    report(image, failure.what());
    if (status == 0) status = kExitFailure;
  }
  return status;
}

}  // namespace korvanta
