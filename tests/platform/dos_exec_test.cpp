#include "platform/dos/dos_exec.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/dos/dos_codes.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/byte_files.h"
#include "tests/support/child_program.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct ImageCase {
  const char* what;
  std::string bytes;  // empty: no open descriptor at all
  uint16_t code;
  int exit_status;
};

TEST(DosExecuteImage, RunsTheHeldProgramOrSaysWhyNot) {
  MachineSettings settings;
  std::unique_ptr<Machine> machine = make_test_machine(settings);
  // The child ends with 7 only when the tail came as one argument, blanks
  // and all, and the machine's descriptor reached it.
  const ImageCase kImages[] = {
      {"a program",
       "#!/bin/sh\n[ \"$1\" = ' eins  zwei' ] && [ -e \"/proc/self/fd/$KORVANTA_MACHINE_FD\" ] && exit 7\n"
       "exit 1\n",
       dos_code::kOk, 7},
      {"bytes that are no program", "kein Programm", dos_code::kBadFormat, 0},
      {"no file", "", dos_code::kAccessDenied, 0},
  };
  for (const ImageCase& item : kImages) {
    const int descriptor = item.bytes.empty() ? -1 : memory_file(item.bytes, 0);
    int exit_status = -1;
    EXPECT_EQ(dos_execute_image(*machine, descriptor, "PROGRAMM", " eins  zwei", exit_status), item.code) << item.what;
    EXPECT_EQ(exit_status, item.exit_status) << item.what;
    if (descriptor >= 0) close(descriptor);
  }
}

class DosExecuteChild : public DosDriveTest {};

// A child started by a program of the session ends with that program, however
// it ended: a program of the kit at once, another by the hangup it gets. The
// script writes its process id, then becomes the sleep that outlived its
// parent before.
TEST_F(DosExecuteChild, EndsWithTheProcessThatStartedIt) {
  const std::string pid_file = base_ + "/child.pid";
  const std::string script = "#!/bin/sh\necho $$ > '" + pid_file + "'\nexec sleep 30\n";
  write_host_file(drive_c_ + "/WARTE.SH", script, std::filesystem::perms(0755));
  struct Case {
    const char* what;
    bool kit;
    int parent_signal;
  };
  const Case kCases[] = {{"a program of the kit", true, SIGKILL}, {"another program", false, SIGTERM}};
  for (const Case& c : kCases) {
    std::filesystem::remove(pid_file);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
      int status = 0;
      if (c.kit) {
        dos_execute_image(machine_.machine(), memory_file(script, 0), "WARTE", "", status);
      } else {
        dos_execute(machine_.machine(), "C:\\WARTE.SH", "", status);
      }
      _exit(0);
    }
    pid_t child = 0;
    for (int tries = 0; tries < 1000 && child <= 0; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      child = std::atoi(read_host_file(pid_file).c_str());
    }
    ASSERT_GT(child, 0) << c.what << ": the child never started";
    ASSERT_EQ(kill(parent, c.parent_signal), 0);
    ASSERT_EQ(waitpid(parent, nullptr, 0), parent);
    // The kernel's signal comes at once; a second is the most a person may wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!has_ended(child) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(has_ended(child)) << c.what << ": the child runs on without its parent";
    kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace korvanta
