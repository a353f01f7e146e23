/*
 * Creates machines for tests, either owned by a TestMachine with its drive folders or attached to
 * in a forked child. Failure to create one throws, while a child that cannot attach reports it by
 * exit status.
 */
#include "tests/support/test_machine.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace korvanta {

std::unique_ptr<Machine> make_test_machine(MachineSettings settings, ClockMode clock) {
  // The clock argument wins over whatever clock the settings carry.
  settings.clock = clock;
  std::string error;
  std::unique_ptr<Machine> machine = Machine::create(settings, error);
  if (!machine) throw std::runtime_error("no test machine: " + error);
  return machine;
}

pid_t start_session_child(int descriptor, const std::function<void(Machine&)>& body) {
  const pid_t child = fork();
  // The parent returns at once, with -1 when fork failed; the child never returns to the caller.
  if (child != 0) return child;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGSEGV, SIG_DFL);
  std::string error;
  std::unique_ptr<Machine> machine = Machine::attach(descriptor, error);
  if (!machine) _exit(10);
  body(*machine);
  _exit(0);
}

TestMachine::TestMachine(MachineSettings settings, ClockMode clock) : machine_(make_test_machine(settings, clock)) {}

TestMachine::~TestMachine() {
  machine_->set_frontend(nullptr);
  machine_->set_speaker_sink(nullptr);
  // Members are destroyed in reverse order, folder_ first, so the machine is let go here, before
  // its drive folders are removed.
  machine_.reset();
}

const TempFolder& TestMachine::folder() {
  if (!folder_) folder_.emplace("korvanta-machine");
  return *folder_;
}

std::filesystem::path TestMachine::map_drive(uint8_t drive, std::string_view name, DiskFormat format) {
  const std::filesystem::path host = folder() / name;
  // An existing folder is accepted, so two drives given the same name share one.
  std::filesystem::create_directories(host);
  map_drive_folder(dos(), drive, host.string(), format);
  return host;
}

std::filesystem::path TestMachine::map_current_drive(uint8_t drive, std::string_view name, DiskFormat format) {
  std::filesystem::path host = map_drive(drive, name, format);
  dos().current_drive = drive;
  return host;
}

}  // namespace korvanta
