#include "frontends/join_launcher.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "frontends/attached_frontend.h"
#include "frontends/headless/headless_frontend.h"
#include "frontends/headless/png_dump.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/module_image/image_reader.h"
#include "platform/cp437.h"
#include "platform/session_end.h"
#include "platform/startup_check.h"

namespace korvanta {
namespace {

constexpr size_t kCommandTailLimit = 127;

void report(const ProgramImage& image, std::string_view line) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(image.name.size()), image.name.data(),
               static_cast<int>(line.size()), line.data());
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void store_command_tail(Machine& machine, int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  char* area = machine.state().program.command_tail;
  std::memset(area, 0, sizeof machine.state().program.command_tail);
  std::memcpy(area, tail.data(), std::min(tail.size(), kCommandTailLimit));
}

// Every process of the session meets an ended key input once it waits for
// a key; only the first says so.
int report_session_end(const ProgramImage& image, Machine& machine, const SessionEnded& ended) {
  const bool said_before = ended.exit_status == kExitInputEnded &&
                           machine.state().session.input_ended.exchange(2) == 2;
  if (!ended.reason.empty() && !said_before) report(image, ended.reason);
  return ended.exit_status;
}

}  // namespace

int join_program(int argc, char** argv, const ProgramImage& image, const std::function<int(Machine&)>& body) {
  std::string error;
  if (variable(kMachineFdVariable).empty()) {
    report(image, "runs only on a running machine: start it from the command interpreter");
    return kExitFailure;
  }
  std::unique_ptr<Machine> machine = Machine::attach_or_create(MachineSettings{}, error);
  if (!machine) {
    report(image, error);
    return kExitFailure;
  }
  machine->set_image_unpacker(unpack_module_image);

  // The leading process checked these settings and made the dump folder.
  std::unique_ptr<WavRecorder> recorder;
  if (const std::string wav_path = variable("KORVANTA_WAV"); !wav_path.empty()) {
    recorder = WavRecorder::open(wav_path, false, error);
    if (!recorder) {
      report(image, "KORVANTA_WAV: " + error);
      return kExitBadSetting;
    }
    machine->set_speaker_sink(recorder.get());
  }
  Transcript transcript(stdout, variable("KORVANTA_DUMP"));
  // A picture point loads the PNG module then, as the leading process does.
  transcript.set_graphics_dump(write_graphics_png);
  HeadlessFrontend headless(STDIN_FILENO, transcript);
  AttachedFrontend attached;
  Frontend& frontend = machine->settings().frontend == FrontendKind::headless ? static_cast<Frontend&>(headless)
                                                                             : static_cast<Frontend&>(attached);
  machine->set_frontend(&frontend);
  store_command_tail(*machine, argc, argv);

  std::string refusal_line;
  int status = 0;
  try {
    const std::string refusal = check_startup(*machine, image.memory_bytes);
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
  try {
    frontend.on_program_end(*machine);
  } catch (const std::exception& failure) {
    report(image, failure.what());
    if (status == 0) status = kExitFailure;
  }
  machine->set_frontend(nullptr);
  machine->set_speaker_sink(nullptr);
  if (!refusal_line.empty()) report(image, refusal_line);
  return status;
}

}  // namespace korvanta
