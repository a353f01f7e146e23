// A machine whose drive C: is a fresh temporary host folder, for the tests
// of the DOS drives. The folder "outside" beside the drive holds what no DOS
// path may reach.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dos_drives.h"
#include "platform/machine.h"

namespace korvanta {

class DosDriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    machine_ = Machine::create(MachineSettings{}, error);
    ASSERT_TRUE(machine_) << error;
    char pattern[] = "/tmp/korvanta-dos-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    drive_c_ = base_ + "/drive_c";
    std::filesystem::create_directories(drive_c_);
    std::filesystem::create_directories(base_ + "/outside");
    write_host(base_ + "/outside/secret.txt", "secret");
    map_drive_folder(dos(), kDriveC, drive_c_);
    dos().current_drive = kDriveC;
  }

  void TearDown() override {
    // Give write bits back so the whole tree can go.
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(base_, ignored)) {
      if (!entry.is_symlink()) chmod(entry.path().c_str(), 0755);
    }
    std::filesystem::remove_all(base_, ignored);
  }

  DosState& dos() { return machine_->state().dos; }

  static void write_host(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string read_host(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // A file inside drive C:, by its host path below the drive's folder.
  void write_c(const std::string& relative, const std::string& content) {
    write_host(drive_c_ + "/" + relative, content);
  }
  bool exists_c(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::symlink_status(drive_c_ + "/" + relative));
  }

  std::unique_ptr<Machine> machine_;
  std::string base_;
  std::string drive_c_;
};

}  // namespace korvanta
