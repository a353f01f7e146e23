#include "frontends/launch_settings.h"

#include <string_view>

#include "frontends/modules/web_module.h"
#include "frontends/modules/window_module.h"
#include "frontends/terminal/terminfo_check.h"

namespace korvanta {
namespace {

struct FrontendName {
  std::string_view name;
  FrontendKind kind;
};
constexpr FrontendName kFrontends[] = {{"headless", FrontendKind::headless},
                                       {"terminal", FrontendKind::terminal},
                                       {"window", FrontendKind::window},
                                       {"web", FrontendKind::web}};

std::string_view frontend_name(FrontendKind kind) {
  for (const auto& entry : kFrontends) {
    if (entry.kind == kind) return entry.name;
  }
  return "?";
}

// Unset and empty both come back as an empty view, which the callers treat as unset. The view
// borrows the lookup's characters and copies nothing.
std::string_view value_of(const VariableLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

std::string choose_frontend(std::string_view value, const VariableLookup& lookup, HostTerminal host,
                            LaunchSettings& settings) {
  const std::string_view term = value_of(lookup, "TERM");
  FrontendKind kind =
      host.stdin_is_terminal && host.stdout_is_terminal ? FrontendKind::terminal : FrontendKind::headless;
  if (!value.empty()) {
    bool known = false;
    for (const auto& entry : kFrontends) {
      if (entry.name == value) {
        kind = entry.kind;
        known = true;
      }
    }
    if (!known) {
      return "KORVANTA_FRONTEND must be headless, terminal, window or web, not '" + shown_value(value) + "'";
    }
  }
  if (!frontend_available(kind)) {
    settings.notices.push_back("the " + std::string(frontend_name(kind)) +
                               " frontend is not part of this build; using the headless frontend");
    kind = FrontendKind::headless;
  }
  if (kind == FrontendKind::terminal && !(host.stdin_is_terminal && host.stdout_is_terminal)) {
    settings.notices.push_back(
        "the terminal frontend needs a terminal on stdin and stdout; using the headless frontend");
    kind = FrontendKind::headless;
  }
  // The terminal frontend draws the screen by cursor addressing.
  if (kind == FrontendKind::terminal && !terminal_has_cursor_addressing(term, lookup)) {
    const std::string named = term.empty() ? "TERM is not set" : "TERM=" + std::string(term);
    settings.notices.push_back(named +
                               ": a terminal without cursor addressing cannot show the terminal frontend; "
                               "KORVANTA_FRONTEND=window (on a display) or headless (key names on stdin) can; "
                               "using the headless frontend");
    kind = FrontendKind::headless;
  }
  // A person at a terminal whose output goes elsewhere would wait for a
  // screen that never comes.
  if (kind == FrontendKind::headless && host.stdin_is_terminal && !host.stdout_is_terminal) {
    settings.notices.push_back(
        "stdout is no terminal: keys are read from stdin as key names such as "
        "'EXIT Enter' or 'F1' (a word that is no key name types its letters)");
  }
  settings.machine.frontend = kind;
  return {};
}

std::string choose_clock(std::string_view value, LaunchSettings& settings) {
  // A person watches in real time; a test wants the same ticks every run.
  ClockMode clock = settings.machine.frontend == FrontendKind::headless ? ClockMode::virtual_time : ClockMode::real;
  if (value == "real") {
    clock = ClockMode::real;
  } else if (value == "virtual") {
    clock = ClockMode::virtual_time;
  } else if (!value.empty()) {
    return "KORVANTA_CLOCK must be real or virtual, not '" + shown_value(value) + "'";
  }
  settings.machine.clock = clock;
  return {};
}

}  // namespace

bool frontend_available(FrontendKind kind) {
  if (kind == FrontendKind::window) return window_module_present();
  if (kind == FrontendKind::web) return web_module_present();
  return kind == FrontendKind::headless || kind == FrontendKind::terminal;
}

std::string read_launch_settings(const VariableLookup& lookup, HostTerminal host, LaunchSettings& settings) {
  std::string error = apply_machine_overrides(value_of(lookup, "KORVANTA_MACHINE"), settings.machine);
  if (!error.empty()) return "KORVANTA_MACHINE: " + error;
  error = choose_frontend(value_of(lookup, "KORVANTA_FRONTEND"), lookup, host, settings);
  if (!error.empty()) return error;
  error = choose_clock(value_of(lookup, "KORVANTA_CLOCK"), settings);
  if (!error.empty()) return error;
  settings.dump_folder = value_of(lookup, "KORVANTA_DUMP");
  settings.wav_path = value_of(lookup, "KORVANTA_WAV");
  return {};
}

}  // namespace korvanta
