// A test machine whose drive C: is a fresh temporary host folder, for the
// tests of the DOS drives. The folder "outside" beside the drive holds what
// no DOS path may reach.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_drives.h"
#include "platform/machine/machine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {

class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = machine_.folder().string();
    drive_c_ = machine_.map_current_drive(kDriveC, "drive_c").string();
    std::filesystem::create_directories(base_ + "/outside");
    write_host(base_ + "/outside/secret.txt", "secret");
  }

  DosState& dos() { return machine_.dos(); }

  static void write_host(const std::string& path, const std::string& content) { write_host_file(path, content); }
  static std::string read_host(const std::string& path) { return read_host_file(path); }
  // A file inside drive C:, by its host path below the drive's folder.
  void write_c(const std::string& relative, const std::string& content) {
    write_host(drive_c_ + "/" + relative, content);
  }
  bool exists_c(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(drive_c_ + "/" + relative));
  }

  TestMachine machine_;
  std::string base_;
  std::string drive_c_;
};

}  // namespace korvanta
