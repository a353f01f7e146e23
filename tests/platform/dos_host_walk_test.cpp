// A drive is the folder its configured path names at the time of each
// call: a folder put in the old one's place, a folder removed, a forked
// child and threads that run machines of their own all see what a fresh
// open would see.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_replacements.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/platform/namespace_child.h"
#include "tests/support/byte_files.h"

namespace korvanta {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kDriveShared = kDriveC + 1;  // D:

// The whole of a DOS file, or "error N" / "read error N".
std::string read_dos_file(DosState& dos, std::string_view path) {
  uint16_t handle = 0;
  if (uint16_t code = dos_open(dos, path, DosAccess::read, handle); code != dos_code::kOk) {
    return "error " + std::to_string(code);
  }
  std::vector<uint8_t> buffer(64);
  uint32_t got = 0;
  const uint16_t code = dos_read(dos, handle, buffer, got);
  dos_close(dos, handle);
  if (code != dos_code::kOk) return "read error " + std::to_string(code);
  return std::string(buffer.begin(), buffer.begin() + got);
}

// The names a DOS listing of `pattern` gives, in its order, or "error N".
std::string listed_names(DosState& dos, std::string_view pattern) {
  std::vector<DosDirEntry> entries;
  if (uint16_t code = dos_list_folder(dos, pattern, entries); code != dos_code::kOk) {
    return "error " + std::to_string(code);
  }
  std::string names;
  for (const DosDirEntry& entry : entries) names += (names.empty() ? "" : " ") + entry.name;
  return names;
}

// What DOS answers for a path that leads into a mount: an open for reading
// and the file's status, each as a DOS code.
struct MountCase {
  const char* path;
  uint16_t open;
  uint16_t info;
};

// The cases that differ from the expected answer, one line each.
std::string mount_failures(DosState& dos, std::span<const MountCase> cases) {
  std::string failures;
  for (const MountCase& c : cases) {
    uint16_t handle = 0;
    const uint16_t open = dos_open(dos, c.path, DosAccess::read, handle);
    if (open == dos_code::kOk) dos_close(dos, handle);
    DosFileInfo info;
    const uint16_t status = dos_file_info(dos, c.path, info);
    if (open != c.open || status != c.info) {
      failures += std::string(c.path) + ": open " + std::to_string(open) + ", info " + std::to_string(status) +
                  "; want " + std::to_string(c.open) + ", " + std::to_string(c.info) + "\n";
    }
  }
  return failures;
}

class DosDriveFolder : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    write_c("A.TXT", "alt");
    fs::create_directory(drive_c_ + "/SUB");
    write_c("SUB/B.TXT", "unten");
  }
};

TEST_F(DosDriveFolder, AFolderPutInTheOldOnesPlaceIsTheDriveFromTheNextCallOn) {
  struct Case {
    const char* what;
    std::function<void(const std::string& drive, const std::string& base)> replace;
  };
  const Case kCases[] = {
      {"renamed away, a new one made",
       [](const std::string& drive, const std::string& base) {
         fs::rename(drive, base + "/drive_c_alt");
         fs::create_directory(drive);
       }},
      {"removed, a new one made",
       [](const std::string& drive, const std::string&) {
         fs::remove_all(drive);
         fs::create_directory(drive);
       }},
      {"replaced by a link to another folder",
       [](const std::string& drive, const std::string& base) {
         fs::rename(drive, base + "/drive_c_alt");
         fs::create_directory(base + "/elsewhere");
         fs::create_directory_symlink(base + "/elsewhere", drive);
       }},
  };
  for (const Case& c : kCases) {
    fs::remove_all(drive_c_);
    fs::remove_all(base_ + "/drive_c_alt");
    fs::remove_all(base_ + "/elsewhere");
    fs::create_directories(drive_c_ + "/SUB");
    write_c("A.TXT", "alt");
    write_c("SUB/B.TXT", "unten");
    ASSERT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt") << c.what;
    ASSERT_EQ(read_dos_file(dos(), "C:\\SUB\\B.TXT"), "unten") << c.what;

    c.replace(drive_c_, base_);
    write_c("A.TXT", "neu");
    EXPECT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "neu") << c.what;
    EXPECT_EQ(read_dos_file(dos(), "C:\\SUB\\B.TXT"), "error " + std::to_string(dos_code::kPathNotFound)) << c.what;
  }
}

TEST_F(DosDriveFolder, ARemovedDriveFolderIsNotReadyAsBeforeItsFirstUse) {
  ASSERT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
  fs::remove_all(drive_c_);
  EXPECT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "error " + std::to_string(dos_code::kFailOnCritical));
  EXPECT_EQ(remembered_critical_error(dos()), critical_code::kNotReady);
  clear_critical_error(dos());

  // Made again under its path, it is the drive again.
  fs::create_directory(drive_c_);
  write_c("A.TXT", "wieder");
  EXPECT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "wieder");
  EXPECT_FALSE(remembered_critical_error(dos()).has_value());
}

// A copy put in place in the root keeps a folder descriptor of its own past
// the call; the calls after it still reach the root.
TEST_F(DosDriveFolder, AReplacementInTheRootLeavesTheRootReachable) {
  ASSERT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
  for (const char* path : {"C:\\NEU.TXT", "C:\\A.TXT"}) {
    DosReplacements replacements;
    uint16_t handle = 0;
    ASSERT_EQ(dos_create_replacement(dos(), replacements, path, handle), dos_code::kOk) << path;
    uint32_t written = 0;
    ASSERT_EQ(dos_write(dos(), handle, bytes_of("kopie"), written), dos_code::kOk) << path;
    ASSERT_EQ(dos_commit_replacement(dos(), replacements, handle), dos_code::kOk) << path;
    EXPECT_EQ(read_dos_file(dos(), path), "kopie") << path;
    EXPECT_EQ(read_dos_file(dos(), "C:\\SUB\\B.TXT"), "unten") << path;
  }
  EXPECT_EQ(read_host(drive_c_ + "/NEU.TXT"), "kopie");
}

// Another file system mounted below a drive's root leads outside the drive,
// as a link does, and so does a bind mount of a folder or a file from
// outside (the same file system): a folder in a path gives 3, a leaf 5, and
// no listing shows them. The drive's own folder may be a mount point, or
// lie on one: a drive on the host's root finds its files, not /proc.
TEST_F(DosDriveFolder, AMountBelowTheRootIsRefusedAsALinkIs) {
  map_drive_folder(dos(), kDriveShared, "/");
  constexpr MountCase kOnRoot[] = {{"D:\\PROC\\VERSION", 3, 3}, {"D:\\PROC", 5, 5}};
  EXPECT_EQ(mount_failures(dos(), kOnRoot), "");
  EXPECT_EQ(listed_names(dos(), "D:\\PROC").find("PROC"), std::string::npos);
  EXPECT_EQ(listed_names(dos(), "D:\\ETC"), "ETC") << "the drive on / lists /etc";

  write_c("SECRET.TXT", "inside");
  for (const char* folder : {"/PROC", "/BIND"}) fs::create_directory(drive_c_ + folder);
  const std::string drive_c = drive_c_;
  const std::string outside = base_ + "/outside";
  const NamespaceChild mounted = run_in_namespaces(CLONE_NEWNS | CLONE_NEWPID, [&](bool separate) -> std::string {
    if (!separate) return "";
    if (mount("proc", (drive_c + "/PROC").c_str(), "proc", 0, nullptr) != 0 ||
        mount(outside.c_str(), (drive_c + "/BIND").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount((outside + "/secret.txt").c_str(), (drive_c + "/SECRET.TXT").c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return std::string("cannot mount: ") + std::strerror(errno);
    }
    constexpr MountCase kInside[] = {
        {"C:\\PROC\\VERSION", 3, 3}, {"C:\\PROC", 5, 5},       {"C:\\BIND\\SECRET.TXT", 3, 3},
        {"C:\\BIND", 5, 5},          {"C:\\SECRET.TXT", 5, 5}, {"C:\\SUB\\B.TXT", 0, 0},
    };
    std::string failures = mount_failures(dos(), kInside);
    uint16_t handle = 0;
    if (dos_create(dos(), "C:\\SECRET.TXT", false, handle) != dos_code::kAccessDenied) {
      failures += "C:\\SECRET.TXT: created\n";
    }
    if (dos_change_folder(dos(), "C:\\PROC") != dos_code::kPathNotFound) failures += "CD C:\\PROC went in\n";
    if (const std::string names = listed_names(dos(), "C:\\*.*"); names != "A.TXT SUB") {
      failures += "C:\\*.* lists " + names + "\n";
    }
    return failures;
  });
  ASSERT_TRUE(mounted.ended) << mounted.report;
  EXPECT_EQ(mounted.report, "");
  if (!mounted.separate) std::cerr << "no mount namespace here: only the drive on / was tried\n";
  EXPECT_EQ(read_host(base_ + "/outside/secret.txt"), "secret");
  EXPECT_EQ(read_host(drive_c_ + "/SECRET.TXT"), "inside");
}

// The child closes every descriptor it inherited and fills the low numbers
// with others: its DOS calls must open the root afresh, never use a number
// of the parent's, and leave the child's own descriptors alone.
TEST_F(DosDriveFolder, AForkedChildOpensItsOwnRoot) {
  ASSERT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    std::vector<int> others;
    for (int i = 0; i < 32; ++i) others.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (read_dos_file(dos(), "C:\\A.TXT") != "alt") _exit(1);
    if (read_dos_file(dos(), "C:\\SUB\\B.TXT") != "unten") _exit(2);
    for (int fd : others) {
      if (fd < 0 || fcntl(fd, F_GETFD) < 0) _exit(3);
    }
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: a DOS call failed in the child; 3: a descriptor of its own closed";
  EXPECT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
}

// A child that ends with exit() and makes no DOS call leaves the numbers
// it inherited to the files it gave them to: each of these writes its
// buffered byte at the end.
TEST_F(DosDriveFolder, AForkedChildThatMakesNoCallClosesNoneOfItsFiles) {
  ASSERT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  constexpr int kFiles = 32;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int writer = fcntl(pipe_ends[1], F_DUPFD, 1000);
    for (int fd = 3; fd < 1000; ++fd) close(fd);
    for (int i = 0; i < kFiles; ++i) {
      FILE* file = fdopen(dup(writer), "w");
      if (file == nullptr) _exit(1);
      std::fputc('x', file);
    }
    close(writer);
    std::exit(0);
  }
  close(pipe_ends[1]);
  std::string written;
  char buffer[64];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) written.append(buffer, got);
  close(pipe_ends[0]);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(written, std::string(kFiles, 'x'));
  EXPECT_EQ(read_dos_file(dos(), "C:\\A.TXT"), "alt");
}

// Two machines in two threads: each drive C: a folder of its own, each
// drive D: the same folder; one thread replaces its C: folder now and then.
TEST(DosDriveFolderThreads, TwoMachinesInTwoThreadsEachSeeTheirOwnDrives) {
  TestMachine first;
  TestMachine second;
  const fs::path shared = first.folder().path() / "shared";
  fs::create_directory(shared);
  write_host_file((shared / "S.TXT").string(), "gemeinsam");
  constexpr int kRounds = 300;
  std::atomic<int> failures{0};
  auto run = [&](TestMachine& machine, const std::string& name, bool replaces) {
    const fs::path drive_c = machine.map_drive(kDriveC, name);
    map_drive_folder(machine.dos(), kDriveShared, shared.string());
    for (int round = 0; round < kRounds; ++round) {
      const std::string text = name + std::to_string(round);
      if (replaces && round % 10 == 0) {
        fs::remove_all(drive_c);
        fs::create_directory(drive_c);
      }
      write_host_file((drive_c / "A.TXT").string(), text);
      if (read_dos_file(machine.dos(), "C:\\A.TXT") != text) ++failures;
      if (read_dos_file(machine.dos(), "D:\\S.TXT") != "gemeinsam") ++failures;
    }
  };
  std::thread one(run, std::ref(first), "eins", true);
  std::thread two(run, std::ref(second), "zwei", false);
  one.join();
  two.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace korvanta
