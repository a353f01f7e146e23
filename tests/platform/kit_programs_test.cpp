/*
 * Checks how a kit program is recognised by a note inside its ELF file, and how a descriptor's
 * close-on-exec flag is switched. Test files are built in memory, mostly from this program's own
 * bytes, whole, cut short or altered.
 */
#include "platform/machine/kit_programs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/byte_files.h"

namespace korvanta {
namespace {

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// This program's bytes with its count of program headers (e_phnum, the
// 16 bits at offset 56 of an ELF64 header) set to `count`.
std::string with_program_header_count(std::string bytes, uint16_t count) {
  // The count is copied in this machine's byte order, which is also that of its own program file.
  // The string must hold at least 58 bytes.
  std::memcpy(bytes.data() + 56, &count, sizeof count);
  return bytes;
}

TEST(KitPrograms, OnlyAnElfFileWithTheKitsNoteIsAKitProgram) {
  // This test program links the platform, so it carries the note.
  const std::string own = file_bytes("/proc/self/exe");
  struct Case {
    const char* what;
    std::string bytes;
    bool kit;
  };
  // An ELF64 header takes 64 bytes and each program header 56, so the cut at 176 bytes keeps two
  // of them.
  const Case kCases[] = {
      {"this program", own, true},
      {"a host program", file_bytes("/bin/sh"), false},
      {"a script", "#!/bin/sh\nexit 0\n", false},
      {"the ELF header alone", own.substr(0, 64), false},
      {"the program headers cut short", own.substr(0, 64 + 56 * 2), false},
      {"a header that claims 65535 program headers", with_program_header_count(own, 65535), false},
      {"nothing", "", false},
  };
  for (const Case& item : kCases) {
    const int descriptor = memory_file(item.bytes);
    EXPECT_EQ(is_kit_program(descriptor), item.kit) << item.what;
    EXPECT_EQ(lseek(descriptor, 0, SEEK_CUR), static_cast<off_t>(item.bytes.size())) << "position kept";
    close(descriptor);
  }
}

TEST(KitPrograms, TheDescriptorIsClosedOnExecUntilPassedOn) {
  // Without MFD_CLOEXEC the descriptor starts out surviving exec, so keep_from_exec must set the
  // flag itself.
  const int descriptor = memfd_create("kit-program-test", 0);
  keep_from_exec(descriptor);
  EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
  pass_to_exec(descriptor);
  EXPECT_EQ(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
  close(descriptor);
}

}  // namespace
}  // namespace korvanta
