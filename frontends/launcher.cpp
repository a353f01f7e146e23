#include "frontends/launcher.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "frontends/config_check.h"
#include "frontends/config_file.h"
#include "frontends/first_tone_notice.h"
#include "frontends/headless/headless_frontend.h"
#include "frontends/host/host_options.h"
#include "frontends/headless/png_dump.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/launch_settings.h"
#include "frontends/module_image/image_reader.h"
#include "frontends/terminal/terminal_frontend.h"
#include "frontends/modules/host_module.h"
#include "frontends/modules/window_start.h"
#include "frontends/web/web_parts.h"
#include "platform/cp437.h"
#include "platform/dos_drives.h"
#include "platform/session_end.h"
#include "platform/startup_check.h"
#include "platform/tone_queue.h"
#include "platform/tools_folder.h"

namespace korvanta {
namespace {

constexpr std::size_t kCommandTailLimit = 127;

void report(const ProgramImage& image, std::string_view line) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(image.name.size()), image.name.data(),
               static_cast<int>(line.size()), line.data());
}

// The session's first process, or the image it handed over to (an exec
// keeps the process id): the one whose end ends the session.
bool leads_session(const Machine& machine) {
  return machine.state().session.owner_pid == static_cast<int32_t>(getpid());
}

void store_command_tail(Machine& machine, const std::string& tail) {
  char* area = machine.state().program.command_tail;
  std::memset(area, 0, sizeof machine.state().program.command_tail);
  std::memcpy(area, tail.data(), std::min(tail.size(), kCommandTailLimit));
}

// One line for a session that ends early. Every process of the session
// meets an ended key input once it waits for a key; only the first says so.
int report_session_end(const ProgramImage& image, Machine& machine, const SessionEnded& ended) {
  bool said_before = ended.exit_status == kExitInputEnded &&
                     machine.state().session.input_ended.exchange(2) == 2;
  if (!ended.reason.empty() && !said_before) report(image, ended.reason);
  return ended.exit_status;
}

// The programs a session starts may run in another folder; they inherit the
// variable with the path made absolute, so they find the same file.
void make_absolute(std::string& path, const char* variable) {
  if (path.empty() || path.front() == '/') return;
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  if (error) return;
  path = absolute.string();
  setenv(variable, path.c_str(), 1);
}

std::string make_dump_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "KORVANTA_DUMP: cannot make " + folder + ": " + error.message();
  return {};
}

}  // namespace

std::string command_tail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  if (tail.size() > kCommandTailLimit) tail.resize(kCommandTailLimit);
  return tail;
}

int launch_program(int argc, char** argv, const ProgramImage& image,
                   const std::function<int(Machine&)>& body) {
  if (std::optional<int> answered = answer_host_option(argc, argv, image.name)) return *answered;
  // An image that a hand-over runs from memory finds the modules through this.
  export_module_folder();
  LaunchSettings settings;
  std::string error = read_launch_settings([](const char* name) { return std::getenv(name); },
                                           {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1},
                                           settings);
  if (!error.empty()) {
    report(image, error);
    return kExitBadSetting;
  }
  make_absolute(settings.dump_folder, "KORVANTA_DUMP");
  make_absolute(settings.wav_path, "KORVANTA_WAV");
  if (!settings.dump_folder.empty()) {
    error = make_dump_folder(settings.dump_folder);
    if (!error.empty()) {
      report(image, error);
      return kExitBadSetting;
    }
  }
  std::unique_ptr<Machine> machine = Machine::attach_or_create(settings.machine, error);
  if (!machine) {
    report(image, error);
    return kExitFailure;
  }
  machine->set_image_unpacker(unpack_module_image);
  // A process that joins the session keeps the frontend and the clock the
  // session began with; the notices were said when it began.
  if (machine->is_owner()) {
    for (const auto& notice : settings.notices) report(image, notice);
    // The drive map is the session's: made once, by the program that made
    // the machine, from the configuration file and the environment.
    ConfigFile config;
    if (!config.load(config_file_path(host_environment), error)) {
      report(image, error);
      return kExitBadSetting;
    }
    for (const auto& line : check_config(config)) report(image, line);
    if (!setup_drives(*machine, config.lookup(), error)) {
      report(image, error);
      return kExitBadSetting;
    }
    // Without the interpreter DOS has no COMSPEC; a program that needs it says why.
    std::string missing = check_interpreter(*machine);
    if (!missing.empty() && image.runs_commands) report(image, missing);
  }

  std::unique_ptr<WavRecorder> recorder;
  if (!settings.wav_path.empty()) {
    recorder = WavRecorder::open(settings.wav_path, machine->is_owner(), error);
    if (!recorder) {
      report(image, "KORVANTA_WAV: " + error);
      return kExitBadSetting;
    }
    machine->set_speaker_sink(recorder.get());
  }
  // A person hears the speaker through the sound card too, from the
  // session's leading process, which plays the tone queue: opened before the
  // terminal is taken over and once the window is up. Without a device the
  // session says so once, when it first sounds a tone.
  std::unique_ptr<SpeakerSink> sound_card;
  const FrontendKind shown_on = machine->settings().frontend;
  auto start_sound_card = [&] {
    if (!leads_session(*machine)) return;
    std::string why;
    sound_card = open_sound_card(recorder.get(), why);
    if (!sound_card && !why.empty()) {
      sound_card = std::make_unique<FirstToneNotice>(*machine, std::string(image.name) + ": " + why, recorder.get());
    }
    if (sound_card) machine->set_speaker_sink(sound_card.get());
  };
  if (shown_on == FrontendKind::terminal) start_sound_card();

  Transcript transcript(stdout, settings.dump_folder);
  transcript.set_graphics_dump(write_graphics_png);
  HeadlessFrontend headless(STDIN_FILENO, transcript);
  // The frontend is the session's, as it began; of a terminal session only
  // the leading process holds the terminal.
  std::unique_ptr<Frontend> terminal;
  if (machine->settings().frontend == FrontendKind::terminal) {
    terminal = make_terminal_frontend(*machine, leads_session(*machine), error);
    if (!terminal) {
      report(image, error);
      return kExitBadSetting;
    }
  }
  std::unique_ptr<Frontend> window;
  if (shown_on == FrontendKind::window) {
    window = make_window_frontend(*machine, leads_session(*machine), error);
    if (!window) {
      report(image, error);
      return kExitBadSetting;
    }
    start_sound_card();
  }
  // The page is the screen, the keyboard and the speaker of a web session.
  std::unique_ptr<Frontend> web;
  if (shown_on == FrontendKind::web && web_parts().make_web_frontend != nullptr) {
    web = web_parts().make_web_frontend(*machine, leads_session(*machine), recorder.get(), error);
    if (!web) {
      report(image, error);
      return kExitBadSetting;
    }
    if (auto* speaker = dynamic_cast<SpeakerSink*>(web.get())) machine->set_speaker_sink(speaker);
  }
  Frontend& frontend = terminal ? *terminal : window ? *window : web ? *web : static_cast<Frontend&>(headless);
  machine->set_frontend(&frontend);

  // The tone queue of a real clock plays from a thread of the session's
  // leading process; the processes it starts find it playing.
  std::optional<ToneDrainer> drainer;
  const bool plays_tones = machine->state().clock.mode == ClockMode::real && leads_session(*machine);
  if (plays_tones) drainer.emplace(*machine);
  // A hand-over execs the module in this process: the threads stop first
  // (the host terminal stays as it is, the module takes it over), and come
  // back should the exec fail.
  auto* shown_on_terminal = dynamic_cast<TerminalFrontend*>(terminal.get());
  machine->set_exec_hooks({[&drainer, shown_on_terminal] {
                             drainer.reset();
                             if (shown_on_terminal) shown_on_terminal->suspend();
                           },
                           [&drainer, &machine, plays_tones, shown_on_terminal] {
                             if (shown_on_terminal) shown_on_terminal->resume();
                             if (plays_tones) drainer.emplace(*machine);
                           }});

  store_command_tail(*machine, command_tail(argc, argv));
  std::string refusal_line;

  int status = 0;
  try {
    // A DOS too old or too little memory: the message stands on the screen
    // and, once the host terminal is back, on stderr; no step runs.
    std::string refusal = check_startup(*machine, image.memory_bytes);
    if (!refusal.empty()) {
      refusal_line = cp437_to_utf8(refusal);
    } else {
      status = body(*machine);
    }
  } catch (const SessionEnded& ended) {
    status = report_session_end(image, *machine, ended);
  } catch (const std::exception& failure) {
    report(image, failure.what());
    status = kExitFailure;
  } catch (...) {
    report(image, "stopped by a failure of an unknown kind");
    status = kExitFailure;
  }

  // A session that ended early still gets its end point (once).
  try {
    frontend.on_program_end(*machine);
  } catch (const std::exception& failure) {
    report(image, failure.what());
    if (status == 0) status = kExitFailure;
  }
  drainer.reset();
  machine->set_exec_hooks({});
  machine->set_frontend(nullptr);
  machine->set_speaker_sink(nullptr);
  if (!refusal_line.empty()) report(image, refusal_line);
  return status;
}

}  // namespace korvanta
