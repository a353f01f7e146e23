/*
 * Runs a program body on a machine that another process of the session has made. join_program
 * first makes sure there is a session, then attaches, connects the recorder and a frontend to the
 * machine, runs the body and disconnects both again. A setup step that fails reports one line and
 * returns before the body starts.
 */
#include "frontends/join_launcher.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/attached_frontend.h"
#include "frontends/headless/headless_frontend.h"
#include "frontends/headless/png_dump.h"
#include "frontends/headless/wav_recorder.h"
#include "frontends/module_image/image_reader.h"
#include "frontends/program_run.h"

namespace korvanta {
namespace {

// Unset and empty variables both give an empty string, so callers need one test only.
std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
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
  // The recorder is declared outside this block because the machine gets a plain pointer to it and
  // uses it during the run.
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
  // Both frontends are built but one is used; the casts give the two branches a common type.
  Frontend& frontend = machine->settings().frontend == FrontendKind::headless ? static_cast<Frontend&>(headless)
                                                                              : static_cast<Frontend&>(attached);
  machine->set_frontend(&frontend);
  store_command_tail(*machine, argc, argv);

  std::string refusal_line;
  const int status = run_program_body(image, *machine, frontend, body, refusal_line);
  // The machine was declared first and so is destroyed last; clearing its pointers keeps it from
  // reaching a frontend or recorder that is already gone.
  machine->set_frontend(nullptr);
  machine->set_speaker_sink(nullptr);
  if (!refusal_line.empty()) report(image, refusal_line);
  return status;
}

}  // namespace korvanta
