#include "platform/dos_exec.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dos_codes.h"
#include "tests/support/byte_files.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct ImageCase {
  const char* what;
  std::string bytes;   // empty: no open descriptor at all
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
    EXPECT_EQ(dos_execute_image(*machine, descriptor, "PROGRAMM", " eins  zwei", exit_status), item.code)
        << item.what;
    EXPECT_EQ(exit_status, item.exit_status) << item.what;
    if (descriptor >= 0) close(descriptor);
  }
}

}  // namespace
}  // namespace korvanta
