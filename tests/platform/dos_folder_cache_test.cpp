#include "platform/dos/detail/dos_folder_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "tests/platform/dos_test_drive.h"

namespace korvanta {
namespace {

// A folder of drive C: whose host names are in lower case, so DOS finds them
// only through the folder's listing, and whose times lie an hour back, as a
// folder's that was set up before the program started.
class DosFolderCache : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    detail::forget_all_folder_listings();
    std::filesystem::create_directories(drive_c_ + "/kit/sub");
    write_c("kit/first.txt", "1");
    write_c("kit/second.txt", "22");
    settle("kit");
    settle(".");
  }

  // Sets a folder's modification time an hour back ("." for the drive's root).
  void settle(const std::string& relative) {
    const timespec hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (drive_c_ + "/" + relative).c_str(), hour_ago, 0), 0);
  }

  // Runs a shell command line in drive C:'s folder as another process.
  void another_process(const std::string& command) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(drive_c_.c_str()) != 0) _exit(126);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  }

  uint16_t info_code(std::string_view path) {
    DosFileInfo info;
    return dos_file_info(dos(), path, info);
  }

  uint32_t size_of(std::string_view path) {
    DosFileInfo info;
    EXPECT_EQ(dos_file_info(dos(), path, info), 0) << path;
    return info.size_bytes;
  }

  std::vector<std::string> listed(std::string_view pattern) {
    std::vector<DosDirEntry> entries;
    EXPECT_EQ(dos_list_folder(dos(), pattern, entries), 0) << pattern;
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
  }
};

TEST_F(DosFolderCache, ASettledFolderIsReadOnceAndExactSpellingsNotAtAll) {
  write_c("EXACT.TXT", "exact");
  const unsigned long before = detail::folder_reads();
  EXPECT_EQ(size_of("\\EXACT.TXT"), 5u);
  EXPECT_EQ(detail::folder_reads(), before);  // found by its own spelling

  EXPECT_EQ(size_of("\\KIT\\FIRST.TXT"), 1u);  // "KIT" and "FIRST.TXT" through listings
  const unsigned long after_first = detail::folder_reads();
  EXPECT_EQ(size_of("\\KIT\\SECOND.TXT"), 2u);
  EXPECT_EQ(info_code("\\KIT\\THIRD.TXT"), dos_code::kFileNotFound);
  EXPECT_EQ(listed("\\KIT\\*.*"), (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT", "SUB"}));
  // Drive C:'s root changed when the test wrote EXACT.TXT, so it is read
  // for each lookup; the settled folder KIT only once.
  EXPECT_EQ(detail::folder_reads() - after_first, 3u);
}

TEST_F(DosFolderCache, ChangesOfAnotherProcessAreSeenAtOnce) {
  struct Case {
    const char* what;
    const char* command;               // run in drive C:'s folder
    std::vector<std::string> listing;  // of \KIT\*.* afterwards
  };
  const Case kCases[] = {
      {"a file created", "echo three > kit/third.txt", {"FIRST.TXT", "SECOND.TXT", "SUB", "THIRD.TXT"}},
      {"a file renamed", "mv kit/first.txt kit/renamed.txt", {"RENAMED.TXT", "SECOND.TXT", "SUB"}},
      {"a file removed", "rm kit/second.txt", {"FIRST.TXT", "SUB"}},
      {"the folder replaced", "mv kit old && mkdir kit && echo new > kit/other.txt", {"OTHER.TXT"}},
      // A new folder given the old one's modification time still differs in
      // its change time, which no one can set.
      {"the folder replaced, times copied",
       "mv kit old && mkdir kit && echo new > kit/other.txt && touch -r old kit",
       {"OTHER.TXT"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive_c_ + "/kit");
    std::filesystem::remove_all(drive_c_ + "/old");
    std::filesystem::create_directories(drive_c_ + "/kit/sub");
    write_c("kit/first.txt", "1");
    write_c("kit/second.txt", "22");
    settle("kit");
    ASSERT_EQ(listed("\\KIT\\*.*"), (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT", "SUB"}));
    ASSERT_EQ(info_code("\\KIT\\FIRST.TXT"), 0);

    another_process(c.command);
    EXPECT_EQ(listed("\\KIT\\*.*"), c.listing);
    for (const char* name : {"FIRST.TXT", "SECOND.TXT", "THIRD.TXT", "RENAMED.TXT", "OTHER.TXT"}) {
      const bool present = std::find(c.listing.begin(), c.listing.end(), name) != c.listing.end();
      EXPECT_EQ(info_code(std::string("\\KIT\\") + name), present ? 0 : dos_code::kFileNotFound) << name;
    }
  }
}

TEST_F(DosFolderCache, OwnChangesAreFollowedWithoutReadingTheFolderAgain) {
  ASSERT_EQ(size_of("\\KIT\\FIRST.TXT"), 1u);
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(dos(), "\\KIT\\NEW.TXT", false, handle), 0);
  ASSERT_EQ(dos_close(dos(), handle), 0);
  ASSERT_EQ(dos_make_folder(dos(), "\\KIT\\NEWSUB"), 0);
  ASSERT_EQ(dos_delete_file(dos(), "\\KIT\\second.txt"), 0);
  ASSERT_EQ(dos_remove_folder(dos(), "\\KIT\\SUB"), 0);
  const unsigned long before = detail::folder_reads();
  EXPECT_EQ(listed("\\KIT\\*.*"), (std::vector<std::string>{"FIRST.TXT", "NEW.TXT", "NEWSUB"}));
  EXPECT_EQ(info_code("\\KIT\\SECOND.TXT"), dos_code::kFileNotFound);
  EXPECT_EQ(info_code("\\KIT\\new.txt"), 0);
  EXPECT_EQ(detail::folder_reads(), before);
  // What DOS made is spelt as DOS spells it.
  EXPECT_TRUE(exists_c("kit/NEW.TXT"));
  EXPECT_TRUE(exists_c("kit/NEWSUB"));

  // A change by another process after them is still seen.
  another_process("echo late > kit/late.txt");
  EXPECT_EQ(info_code("\\KIT\\LATE.TXT"), 0);
}

TEST_F(DosFolderCache, RemovingOneSpellingUncoversTheOther) {
  write_c("kit/Dup.txt", "upper");
  write_c("kit/dup.txt", "lower!");
  settle("kit");
  EXPECT_EQ(size_of("\\KIT\\DUP.TXT"), 5u);  // "Dup.txt" comes first in byte order
  ASSERT_EQ(dos_delete_file(dos(), "\\KIT\\DUP.TXT"), 0);
  EXPECT_FALSE(exists_c("kit/Dup.txt"));
  EXPECT_EQ(size_of("\\KIT\\DUP.TXT"), 6u);
  ASSERT_EQ(dos_delete_file(dos(), "\\KIT\\DUP.TXT"), 0);
  EXPECT_EQ(info_code("\\KIT\\DUP.TXT"), dos_code::kFileNotFound);
}

TEST_F(DosFolderCache, AListedFolderSwappedForALinkIsStillRefused) {
  write_c("kit/sub/inner.txt", "in");
  settle("kit/sub");
  settle("kit");
  ASSERT_EQ(size_of("\\KIT\\SUB\\INNER.TXT"), 2u);
  // Another process swaps the folder for a link to the outside; the old
  // listing's name "sub" now names the link.
  another_process("mv kit/sub kit/gone && ln -s '" + base_ + "/outside' kit/sub && touch -r kit/gone kit");
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  constexpr Case kCases[] = {
      {"\\KIT\\SUB\\SECRET.TXT", dos_code::kPathNotFound},
      {"\\KIT\\SUB\\INNER.TXT", dos_code::kPathNotFound},
      {"\\KIT\\SUB\\..\\..\\..\\OUTSIDE\\SECRET.TXT", dos_code::kPathNotFound},
      {"\\KIT\\GONE\\INNER.TXT", 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(info_code(c.path), c.code) << c.path;
    uint16_t handle = 0;
    const uint16_t open_code = dos_open(dos(), c.path, DosAccess::read, handle);
    EXPECT_EQ(open_code, c.code) << c.path;
    if (open_code == 0) dos_close(dos(), handle);
  }
  std::vector<DosDirEntry> entries;
  EXPECT_EQ(dos_list_folder(dos(), "\\KIT\\SUB\\*.*", entries), dos_code::kPathNotFound);
}

}  // namespace
}  // namespace korvanta
