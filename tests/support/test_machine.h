// The machine of the in-process tests: on the virtual clock, so time moves
// only while the code under test waits and every run gives the same ticks.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dos/dos_drives.h"
#include "platform/machine/machine.h"
#include "tests/support/temp_folder.h"

namespace korvanta {

// A fresh machine with `settings` on `clock`; throws (the test fails with the
// host's reason) when none can be made.
std::unique_ptr<Machine> make_test_machine(MachineSettings settings = {}, ClockMode clock = ClockMode::virtual_time);

// Forks a program of the session: the child attaches to the machine whose
// mapping is `descriptor`, as a program the interpreter starts does, runs
// `body` and ends with status 0 (10 when it could not attach). It dies with
// the test process, and a SIGSEGV kills it rather than reaching a
// sanitizer's handler, so a test may end it with any signal.
pid_t start_session_child(int descriptor, const std::function<void(Machine&)>& body);

// A test machine that also owns host folders for its drives. At the end it
// detaches the frontend and the speaker sink the test set, then removes the
// folders, so nothing outlives the test.
class TestMachine {
 public:
  explicit TestMachine(MachineSettings settings = {}, ClockMode clock = ClockMode::virtual_time);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  Machine& machine() { return *machine_; }
  Machine* operator->() { return machine_.get(); }
  const Machine* operator->() const { return machine_.get(); }
  Machine& operator*() { return *machine_; }
  const Machine& operator*() const { return *machine_; }
  DosState& dos() { return machine_->state().dos; }

  // Maps `drive` (0 for A:) to a fresh folder named `name` inside the test's
  // temporary folder and returns its host path.
  std::filesystem::path map_drive(uint8_t drive, std::string_view name, DiskFormat format = DiskFormat::hard_disk);
  // Maps `drive` as above and makes it the current drive.
  std::filesystem::path map_current_drive(uint8_t drive, std::string_view name,
                                          DiskFormat format = DiskFormat::hard_disk);
  // The test's temporary folder, made on first use; drives live below it.
  const TempFolder& folder();

 private:
  std::unique_ptr<Machine> machine_;
  std::optional<TempFolder> folder_;
};

}  // namespace korvanta
