// Copies written beside their targets (dos_create_replacement) belong to
// the program that writes them: its process context keeps them, puts each
// in place or gives it up, and gives up whatever is left when it ends.
#include "platform/dos/dos_replacements.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/machine/process_context.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/platform/namespace_child.h"
#include "tests/support/byte_files.h"

namespace korvanta {
namespace {

// Every name in a host folder, those DOS cannot see included.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `text` as a replacement of `path`; the handle, or 0 on a failure.
uint16_t write_replacement(DosState& dos, DosReplacements& replacements, std::string_view path, std::string_view text) {
  uint16_t handle = 0;
  if (dos_create_replacement(dos, replacements, path, handle) != dos_code::kOk) return 0;
  uint32_t written = 0;
  if (dos_write(dos, handle, bytes_of(text), written) != dos_code::kOk || written != text.size()) return 0;
  return handle;
}

class DosReplacementsTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    write_c("OLD.TXT", "old");
    context_.emplace(*machine_);
  }

  DosReplacements& replacements() { return context_->replacements; }

  std::optional<ProcessContext> context_;
};

TEST_F(DosReplacementsTest, ATargetChangesOnlyWhenItsCopyIsPutInPlace) {
  struct Case {
    const char* path;
    bool commit;
    std::optional<std::string> target_after;  // empty: no such file
    std::vector<std::string> names_after;
  };
  const Case kCases[] = {
      {"\\NEW.TXT", true, "new", {"NEW.TXT", "OLD.TXT"}},
      {"\\NEW.TXT", false, std::nullopt, {"OLD.TXT"}},
      {"\\OLD.TXT", true, "new", {"OLD.TXT"}},
      {"\\OLD.TXT", false, "old", {"OLD.TXT"}},
  };
  for (const Case& c : kCases) {
    std::filesystem::remove(drive_c_ + "/NEW.TXT");
    write_c("OLD.TXT", "old");
    const uint16_t handle = write_replacement(dos(), replacements(), c.path, "new");
    ASSERT_NE(handle, 0) << c.path;
    // Until then the target is as it was.
    EXPECT_EQ(exists_c("NEW.TXT"), false) << c.path;
    EXPECT_EQ(read_host(drive_c_ + "/OLD.TXT"), "old") << c.path;
    const uint16_t code = c.commit ? dos_commit_replacement(dos(), replacements(), handle)
                                   : dos_abandon_replacement(dos(), replacements(), handle);
    EXPECT_EQ(code, dos_code::kOk) << c.path;
    const std::string target = drive_c_ + "/" + std::string(c.path + 1);
    if (c.target_after) {
      EXPECT_EQ(read_host(target), *c.target_after) << c.path << (c.commit ? " put in place" : " given up");
    } else {
      EXPECT_FALSE(exists_c(c.path + 1)) << c.path;
    }
    EXPECT_EQ(names_in(drive_c_), c.names_after) << c.path << (c.commit ? " put in place" : " given up");
    EXPECT_TRUE(replacements().handles().empty()) << c.path;
    EXPECT_EQ(dos_close(dos(), handle), dos_code::kInvalidHandle) << "the handle stays open after " << c.path;
  }
}

// On a drive with a configured free space, a copy takes room as it is
// written; one that never becomes its target gives the room back, by
// whichever call it ends, and one that replaces a file frees the old one's.
TEST_F(DosReplacementsTest, ACopyThatIsNotPutInPlaceGivesItsRoomBack) {
  enum class End { commit, abandon, close };
  struct Case {
    const char* path;
    End end;
    uint64_t used_after;
  };
  constexpr uint64_t kUsedBefore = 100;
  const Case kCases[] = {
      {"\\NEW.TXT", End::commit, kUsedBefore + 3}, {"\\NEW.TXT", End::abandon, kUsedBefore},
      {"\\NEW.TXT", End::close, kUsedBefore},      {"\\OLD.TXT", End::commit, kUsedBefore},
      {"\\OLD.TXT", End::abandon, kUsedBefore},    {"\\OLD.TXT", End::close, kUsedBefore},
  };
  DriveEntry& drive = dos().drives[kDriveC];
  drive.free_bytes_set = true;
  drive.free_bytes = 1000;
  for (const Case& c : kCases) {
    std::filesystem::remove(drive_c_ + "/NEW.TXT");
    write_c("OLD.TXT", "old");
    drive.used_bytes = kUsedBefore;
    const uint16_t handle = write_replacement(dos(), replacements(), c.path, "new");
    ASSERT_NE(handle, 0) << c.path;
    EXPECT_EQ(drive.used_bytes, kUsedBefore + 3) << c.path;
    switch (c.end) {
      case End::commit:
        EXPECT_EQ(dos_commit_replacement(dos(), replacements(), handle), dos_code::kOk);
        break;
      case End::abandon:
        EXPECT_EQ(dos_abandon_replacement(dos(), replacements(), handle), dos_code::kOk);
        break;
      case End::close:
        EXPECT_EQ(dos_close(dos(), handle), dos_code::kOk);
        break;
    }
    EXPECT_EQ(drive.used_bytes, c.used_after) << c.path << " ended by " << static_cast<int>(c.end);
  }
}

// Two programs in one process (two machines, as in a test) may hold the
// same handle number at once; each copy still lands where its own program
// sent it.
TEST_F(DosReplacementsTest, TwoProgramsWithTheSameHandleKeepTheirOwnCopies) {
  TestMachine other;
  const std::string other_c = other.map_current_drive(kDriveC, "other_c").string();
  ProcessContext other_context(*other);

  const uint16_t mine = write_replacement(dos(), replacements(), "\\MINE.TXT", "mine");
  const uint16_t theirs = write_replacement(other.dos(), other_context.replacements, "\\THEIRS.TXT", "theirs");
  ASSERT_NE(mine, 0);
  ASSERT_EQ(theirs, mine) << "the case needs the same handle number on both machines";
  EXPECT_EQ(dos_commit_replacement(dos(), replacements(), mine), dos_code::kOk);
  EXPECT_EQ(dos_commit_replacement(other.dos(), other_context.replacements, theirs), dos_code::kOk);

  EXPECT_EQ(names_in(drive_c_), (std::vector<std::string>{"MINE.TXT", "OLD.TXT"}));
  EXPECT_EQ(names_in(other_c), (std::vector<std::string>{"THEIRS.TXT"}));
  EXPECT_EQ(read_host(drive_c_ + "/MINE.TXT"), "mine");
  EXPECT_EQ(read_host(other_c + "/THEIRS.TXT"), "theirs");
}

// A program that ends (its context goes) with a copy still pending, as when
// the session ends while COPY CON waits for keys: the copy was never whole.
TEST_F(DosReplacementsTest, AProgramThatEndsGivesUpWhatIsStillPending) {
  const uint16_t replacing = write_replacement(dos(), replacements(), "\\OLD.TXT", "new");
  const uint16_t adding = write_replacement(dos(), replacements(), "\\NEW.TXT", "new");
  ASSERT_NE(replacing, 0);
  ASSERT_NE(adding, 0);
  context_.reset();

  EXPECT_EQ(names_in(drive_c_), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(read_host(drive_c_ + "/OLD.TXT"), "old");
  EXPECT_EQ(dos_close(dos(), replacing), dos_code::kInvalidHandle);
  EXPECT_EQ(dos_close(dos(), adding), dos_code::kInvalidHandle);
}

// A replacement's handle closed with dos_close and used again: the copy
// goes then, and the file that has the handle now is not touched by it.
TEST_F(DosReplacementsTest, AClosedReplacementsCopyGoesWhenItsHandleIsUsedAgain) {
  const uint16_t first = write_replacement(dos(), replacements(), "\\OLD.TXT", "first");
  ASSERT_NE(first, 0);
  ASSERT_EQ(dos_close(dos(), first), dos_code::kOk);
  // By another replacement.
  const uint16_t second = write_replacement(dos(), replacements(), "\\NEW.TXT", "second");
  ASSERT_EQ(second, first) << "the case needs the handle used again";
  EXPECT_EQ(dos_commit_replacement(dos(), replacements(), second), dos_code::kOk);
  EXPECT_EQ(names_in(drive_c_), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
  EXPECT_EQ(read_host(drive_c_ + "/OLD.TXT"), "old");
  EXPECT_EQ(read_host(drive_c_ + "/NEW.TXT"), "second");

  // By a plain file, when the program ends.
  const uint16_t third = write_replacement(dos(), replacements(), "\\OLD.TXT", "third");
  ASSERT_EQ(third, first);
  ASSERT_EQ(dos_close(dos(), third), dos_code::kOk);
  uint16_t plain = 0;
  ASSERT_EQ(dos_create(dos(), "\\PLAIN.TXT", false, plain), dos_code::kOk);
  ASSERT_EQ(plain, first);
  context_.reset();
  EXPECT_EQ(names_in(drive_c_), (std::vector<std::string>{"NEW.TXT", "OLD.TXT", "PLAIN.TXT"}));
  EXPECT_EQ(read_host(drive_c_ + "/OLD.TXT"), "old");
  uint32_t written = 0;
  EXPECT_EQ(dos_write(dos(), plain, bytes_of("kept"), written), dos_code::kOk) << "the plain file's handle was closed";
  EXPECT_EQ(written, 4u);
  EXPECT_EQ(dos_close(dos(), plain), dos_code::kOk);
}

// A COPY sweeps the temporaries that killed copies left in its target
// folder, and only those: here it runs in a PID namespace of its own, where
// no process id of this one's exists, beside a copy this program is still
// writing and one whose program was killed.
TEST_F(DosReplacementsTest, ASweepTakesOnlyTheTemporariesOfCopiesThatEnded) {
  write_c("GONE.TXT", "gone");
  const uint16_t writing = write_replacement(dos(), replacements(), "\\OLD.TXT", "new");
  ASSERT_NE(writing, 0);
  const pid_t killed = fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    DosReplacements theirs;
    write_replacement(dos(), theirs, "C:\\GONE.TXT", "half");
    kill(getpid(), SIGKILL);
    _exit(1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(names_in(drive_c_).size(), 4u) << "the killed copy left its temporary";

  const std::string drive_c = drive_c_;
  const NamespaceChild other = run_in_namespaces(CLONE_NEWPID, [&drive_c](bool separate) -> std::string {
    if (separate && getpid() != 1) return "not the first process of a PID namespace of its own";
    auto state = std::make_unique<DosState>();
    map_drive_folder(*state, kDriveC, drive_c);
    DosReplacements own;
    const uint16_t handle = write_replacement(*state, own, "C:\\OTHER.TXT", "other");
    if (handle == 0) return "the other copy failed to start";
    if (dos_commit_replacement(*state, own, handle) != dos_code::kOk) return "the other copy failed";
    return "";
  });
  ASSERT_TRUE(other.ended) << other.report;
  EXPECT_EQ(other.report, "");
  if (!other.separate) std::cerr << "no PID namespace here: the other copy ran beside this one\n";

  EXPECT_EQ(dos_commit_replacement(dos(), replacements(), writing), dos_code::kOk) << "its temporary stayed";
  EXPECT_EQ(read_host(drive_c_ + "/OLD.TXT"), "new");
  EXPECT_EQ(read_host(drive_c_ + "/GONE.TXT"), "gone");
  EXPECT_EQ(names_in(drive_c_), (std::vector<std::string>{"GONE.TXT", "OLD.TXT", "OTHER.TXT"}));
}

}  // namespace
}  // namespace korvanta
