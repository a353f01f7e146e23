#include "frontends/launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "frontends/attached_frontend.h"
#include "frontends/config_check.h"
#include "frontends/config_file.h"
#include "frontends/first_tone_notice.h"
#include "frontends/headless/headless_frontend.h"
#include "frontends/headless/png_dump.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/host/host_options.h"
#include "frontends/launch_settings.h"
#include "frontends/machine_parts.h"
#include "frontends/module_image/image_reader.h"
#include "frontends/modules/host_module.h"
#include "frontends/modules/web_module.h"
#include "frontends/modules/window_start.h"
#include "frontends/program_run.h"
#include "frontends/terminal/terminal_frontend.h"
#include "platform/bios/tone_queue.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/tools_folder.h"
#include "platform/machine/startup_check.h"

namespace korvanta {
namespace {

// The status a session ends with before its program runs; none: it goes on.
using EarlyEnd = std::optional<int>;

// The session's first process, or the image it handed over to (an exec
// keeps the process id): the one whose end ends the session.
bool leads_session(const Machine& machine) {
  return machine.state().session.owner_pid == static_cast<int32_t>(getpid());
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

// One run of a program on the session's machine. The members are declared
// in the order they are made, so they go in the reverse one: the exec hooks
// first, then the tone drainer's thread, the frontends, the speaker chain
// they may play into, and the machine last.
class LaunchSession {
 public:
  LaunchSession(const ProgramImage& image, const char* source_drive) : image_(image), source_drive_(source_drive) {}
  LaunchSession(const LaunchSession&) = delete;
  LaunchSession& operator=(const LaunchSession&) = delete;

  EarlyEnd begin();
  int run(int argc, char** argv, const std::function<int(Machine&)>& body);

 private:
  int stop(std::string_view line, int status) {
    report(image_, line);
    return status;
  }
  EarlyEnd read_settings();
  EarlyEnd set_up_session();
  EarlyEnd open_recorder();
  void start_sound_card();
  EarlyEnd open_frontends();
  EarlyEnd open_frontend(std::unique_ptr<Frontend>& slot, const std::function<std::unique_ptr<Frontend>()>& make);
  void start_tones();
  void end();

  const ProgramImage& image_;
  const char* source_drive_;  // --from: drive A:, when given; else null
  std::string error_;
  LaunchSettings settings_;
  std::unique_ptr<Machine> machine_;
  SpeakerChain speakers_;
  FrontendSet frontends_;
  bool plays_tones_ = false;
  const WebParts* web_parts_ = nullptr;  // the web module's, where this process serves the page
  std::optional<ToneDrainer> drainer_;
  ExecHookSet exec_hooks_;
};

EarlyEnd LaunchSession::read_settings() {
  error_ = read_launch_settings([](const char* name) { return std::getenv(name); },
                                {isatty(STDIN_FILENO) == 1, isatty(STDOUT_FILENO) == 1}, settings_);
  if (!error_.empty()) return stop(error_, kExitBadSetting);
  make_absolute(settings_.dump_folder, "KORVANTA_DUMP");
  make_absolute(settings_.wav_path, "KORVANTA_WAV");
  if (!settings_.dump_folder.empty()) {
    error_ = make_dump_folder(settings_.dump_folder);
    if (!error_.empty()) return stop(error_, kExitBadSetting);
  }
  return {};
}

// A process that joins the session keeps the frontend and the clock the
// session began with; the notices were said when it began. The drive map is
// the session's too: made once, by the program that made the machine, from
// the configuration file and the environment.
EarlyEnd LaunchSession::set_up_session() {
  for (const auto& notice : settings_.notices) report(image_, notice);
  ConfigFile config;
  if (!config.load(config_file_path(host_environment), error_)) return stop(error_, kExitBadSetting);
  for (const auto& line : check_config(config)) report(image_, line);
  if (!setup_drives(*machine_, config.lookup(), error_, source_drive_ ? source_drive_ : "")) {
    return stop(error_, kExitBadSetting);
  }
  // Without the interpreter DOS has no COMSPEC; a program that needs it says why.
  std::string missing = check_interpreter(*machine_);
  if (!missing.empty() && image_.runs_commands) report(image_, missing);
  return {};
}

EarlyEnd LaunchSession::open_recorder() {
  if (settings_.wav_path.empty()) return {};
  std::unique_ptr<WavRecorder> recorder = WavRecorder::open(settings_.wav_path, machine_->is_owner(), error_);
  if (!recorder) return stop("KORVANTA_WAV: " + error_, kExitBadSetting);
  speakers_.set_recorder(*machine_, std::move(recorder));
  return {};
}

// A person hears the speaker through the sound card too, from the session's
// leading process, which plays the tone queue: opened before the terminal
// is taken over and once the window is up. Without a device the session
// says so once, when it first sounds a tone.
void LaunchSession::start_sound_card() {
  if (!leads_session(*machine_)) return;
  std::string why;
  std::unique_ptr<SpeakerSink> sound_card = open_sound_card(speakers_.recorder(), why);
  if (!sound_card && !why.empty()) {
    sound_card =
        std::make_unique<FirstToneNotice>(*machine_, std::string(image_.name) + ": " + why, speakers_.recorder());
  }
  if (sound_card) speakers_.set_sound_card(*machine_, std::move(sound_card));
}

// Only the session's leading process holds the terminal, the window or the
// web server; the others join it with the attached frontend, which waits
// for the keys the leading process pushes.
EarlyEnd LaunchSession::open_frontend(std::unique_ptr<Frontend>& slot,
                                      const std::function<std::unique_ptr<Frontend>()>& make) {
  slot = leads_session(*machine_) ? make() : std::make_unique<AttachedFrontend>();
  if (!slot) return stop(error_, kExitBadSetting);
  return {};
}

// The frontend is the session's, as it began. The page is the screen, the
// keyboard and the speaker of a web session.
EarlyEnd LaunchSession::open_frontends() {
  const FrontendKind shown_on = machine_->settings().frontend;
  if (shown_on == FrontendKind::terminal) start_sound_card();
  frontends_.open_headless(settings_.dump_folder);
  if (shown_on == FrontendKind::terminal) {
    auto make = [this] { return make_terminal_frontend(*machine_, error_); };
    if (EarlyEnd end = open_frontend(frontends_.terminal(), make)) return end;
  }
  if (shown_on == FrontendKind::window) {
    auto make = [this] { return make_window_frontend(*machine_, error_); };
    if (EarlyEnd end = open_frontend(frontends_.window(), make)) return end;
    start_sound_card();
  }
  if (shown_on == FrontendKind::web) {
    auto make = [this]() -> std::unique_ptr<Frontend> {
      std::string why;
      web_parts_ = web_parts(why);
      if (web_parts_ == nullptr) {
        error_ = "the web frontend cannot start: " + why;
        return nullptr;
      }
      return web_parts_->make_web_frontend(*machine_, speakers_.recorder(), error_);
    };
    if (EarlyEnd end = open_frontend(frontends_.web(), make)) return end;
  }
  frontends_.show_on(*machine_);
  return {};
}

// The tone queue of a real clock plays from a thread of the session's
// leading process; the processes it starts find it playing. A hand-over
// execs the module in this process: the threads stop first (the host
// terminal stays as it is, the module takes it over; the page's listener
// is passed on to it), and come back should the exec fail.
void LaunchSession::start_tones() {
  plays_tones_ = machine_->state().clock.mode == ClockMode::real && leads_session(*machine_);
  if (plays_tones_) drainer_.emplace(*machine_);
  TerminalFrontend* shown_on_terminal = frontends_.shown_on_terminal();
  Frontend* shown_on_web = web_parts_ != nullptr ? frontends_.web().get() : nullptr;
  exec_hooks_.install(*machine_, {[this, shown_on_terminal, shown_on_web] {
                                    drainer_.reset();
                                    if (shown_on_terminal) shown_on_terminal->suspend();
                                    if (shown_on_web) web_parts_->suspend(*shown_on_web);
                                  },
                                  [this, shown_on_terminal, shown_on_web] {
                                    if (shown_on_web) web_parts_->resume(*shown_on_web);
                                    if (shown_on_terminal) shown_on_terminal->resume();
                                    if (plays_tones_) drainer_.emplace(*machine_);
                                  }});
}

EarlyEnd LaunchSession::begin() {
  // An image that a hand-over runs from memory finds the modules through this.
  export_module_folder();
  if (EarlyEnd end = read_settings()) return end;
  machine_ = Machine::attach_or_create(settings_.machine, error_);
  if (!machine_) return stop(error_, kExitFailure);
  machine_->set_image_unpacker(unpack_module_image);
  if (machine_->is_owner()) {
    if (EarlyEnd end = set_up_session()) return end;
  } else if (source_drive_ != nullptr) {
    report(image_, "--from is taken only by the program that starts a session; its drive A: stays");
  }
  if (EarlyEnd end = open_recorder()) return end;
  if (EarlyEnd end = open_frontends()) return end;
  start_tones();
  return {};
}

// The machine lets go of every part before the refusal, if any, is said:
// the host terminal is back by then.
void LaunchSession::end() {
  drainer_.reset();
  exec_hooks_.release();
  frontends_.release();
  speakers_.release();
}

int LaunchSession::run(int argc, char** argv, const std::function<int(Machine&)>& body) {
  store_command_tail(*machine_, argc, argv);
  std::string refusal_line;
  const int status = run_program_body(image_, *machine_, frontends_.shown(), body, refusal_line);
  end();
  if (!refusal_line.empty()) report(image_, refusal_line);
  return status;
}

}  // namespace

int launch_program(int argc, char** argv, const ProgramImage& image, const std::function<int(Machine&)>& body) {
  if (std::optional<int> answered = answer_host_option(argc, argv, image.name)) return *answered;
  // The source drive is the host's business: DOS sees an empty command line.
  const char* source = image.takes_source ? source_drive_option(argc, argv) : nullptr;
  if (source != nullptr) argc = 1;
  LaunchSession session(image, source);
  if (EarlyEnd end = session.begin()) return *end;
  return session.run(argc, argv, body);
}

}  // namespace korvanta
