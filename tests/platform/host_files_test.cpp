/*
 * Checks, in a temporary folder on the real file system, which paths are accepted for reading and
 * what happens to whatever already has the name of a file to be written. Each test plants files,
 * links, fifos or folders by bare name, passes the full path to the function under test, and
 * checks the result together with the reason text or the state of the folder. The tests that count
 * folder entries need the folder to start empty.
 */
#include "platform/machine/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

class HostFiles : public ::testing::Test {
 protected:
  std::string at(std::string_view name) const { return (temp_ / name).string(); }
  // A failed ASSERT returns from this helper only, not from the test that called it.
  void make_fifo(std::string_view name) const { ASSERT_EQ(mkfifo(at(name).c_str(), 0600), 0); }
  void link_to(std::string_view name, const std::string& target) const {
    std::filesystem::create_symlink(target, at(name));
  }

  TempFolder temp_{"korvanta-host-files"};
};

// A fifo, a device, a folder or a kernel file is refused at once, never
// waited on or read without end; a link to a regular file is followed.
TEST_F(HostFiles, OnlyARegularFileIsRead) {
  temp_.write("plain", "abc");
  link_to("link", at("plain"));
  link_to("zero", "/dev/zero");
  // Linux reports this file as a regular one of size 0, so its type alone is not enough to refuse
  // it.
  link_to("status", "/proc/self/status");
  // Nothing ever opens the other end, so a plain blocking open for reading would hang the test
  // here.
  make_fifo("fifo");
  std::filesystem::create_directory(at("folder"));
  struct Case {
    std::string name;
    bool reads;
  };
  const Case kCases[] = {{"plain", true},   {"link", true},  {"zero", false},
                         {"status", false}, {"fifo", false}, {"folder", false}};
  for (const Case& c : kCases) {
    std::string why;
    const auto bytes = read_regular_file(at(c.name), 100, why);
    EXPECT_EQ(bytes.has_value(), c.reads) << c.name;
    if (c.reads) {
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "abc") << c.name;
    } else {
      EXPECT_EQ(why, "not a regular file") << c.name;
    }
  }
  std::string why;
  EXPECT_EQ(open_regular_file(at("missing"), why), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(HostFiles, AFileOverItsBoundIsRefusedWhole) {
  temp_.write("ten", "0123456789");
  std::string why;
  // The bound is inclusive: ten bytes pass a bound of 10 and fail a bound of 9. The message names
  // the bound, not the file's size.
  EXPECT_TRUE(read_regular_file(at("ten"), 10, why).has_value());
  EXPECT_FALSE(read_regular_file(at("ten"), 9, why).has_value());
  EXPECT_EQ(why, "larger than 9 bytes");
}

// Whatever stands at the name is replaced by a new regular file; a link is
// never written through, a fifo never waited on.
TEST_F(HostFiles, ANewFileReplacesWhatStandsAtItsName) {
  temp_.write("outside", "kept");
  const std::function<void(const std::string&)> kPlanted[] = {
      [](const std::string&) {},
      [this](const std::string& name) { temp_.write(name, "an earlier run's file"); },
      [this](const std::string& name) { link_to(name, at("outside")); },
      [this](const std::string& name) { link_to(name, at("nowhere")); },
      [this](const std::string& name) { make_fifo(name); },
  };
  int number = 0;
  for (const auto& plant : kPlanted) {
    const std::string name = "000" + std::to_string(++number) + ".txt";
    plant(name);
    std::string why;
    ASSERT_TRUE(write_new_file(at(name), "rows\n", why)) << name << ": " << why;
    // symlink_status looks at the name itself. A link left in place would pass with status, which
    // follows it to a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at(name)))) << name;
    EXPECT_EQ(temp_.read(name), "rows\n") << name;
  }
  EXPECT_EQ(temp_.read("outside"), "kept");
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(std::filesystem::exists(at("nowhere")));
  // Nothing but the files themselves: no temporary stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), number + 1);
}

TEST_F(HostFiles, AFolderAtTheNameStaysAndNothingIsLeft) {
  std::filesystem::create_directory(at("0001.txt"));
  std::string why;
  EXPECT_FALSE(write_new_file(at("0001.txt"), "rows\n", why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(std::filesystem::is_directory(at("0001.txt")));
  // The one entry is the folder itself; a temporary left by the failed write would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp_.path()), {}), 1);
}

}  // namespace
}  // namespace korvanta
