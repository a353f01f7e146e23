// The host files a session reads and writes outside its drives, as a
// person's folders may hold them: a configuration that is no regular file
// ends the start at once with one line, and whatever stands at a dump
// file's name is replaced, never written through or waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "tests/e2e/program_run.h"
#include "tests/support/child_program.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// Longer than any start takes, even under the sanitizers; a start that
// waits on a fifo or reads /dev/zero never ends by itself.
constexpr std::chrono::seconds kStartLimit{10};

ChildEnd run_echo(const TempFolder& files, const ChildEnvironment& environment) {
  ChildProgram child(files.path());
  child.start({KORVANTA_COMMAND_PROGRAM, "/C", "ECHO", "hi"}, environment, {}, "");
  return child.wait_for_end(kStartLimit);
}

TEST(HostFilesRun, AConfigurationThatIsNoRegularFileEndsTheStartWithOneLine) {
  const std::function<void(const std::string&)> kPlanted[] = {
      [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
      [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
  };
  for (const auto& plant : kPlanted) {
    TempFolder prefix;
    const std::string config = prefix.path() + "/korvanta.conf";
    plant(config);
    const ChildEnd ended = run_echo(prefix, {{"KORVANTA_PREFIX", prefix.path()}});
    EXPECT_EQ(ended.status, 2) << ended.err;
    EXPECT_EQ(ended.err, "korvanta-command: cannot read " + config + ": not a regular file\n");
  }
}

TEST(HostFilesRun, AFifoOrLinkAtADumpFilesNameIsReplaced) {
  const std::function<void(const std::string&, const std::string&)> kPlanted[] = {
      [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
      [](const std::string& path, const std::string& outside) { fs::create_symlink(outside, path); },
  };
  for (const auto& plant : kPlanted) {
    TempFolder folder;
    const std::string dump = folder.path() + "/dump";
    const std::string outside = folder.path() + "/outside.txt";
    fs::create_directory(dump);
    write_host_file(outside, "kept");
    plant(dump + "/0001.txt", outside);
    plant(dump + "/0001.attr", outside);
    const ChildEnd ended = run_echo(folder, {{"KORVANTA_PREFIX", folder.path() + "/prefix"}, {"KORVANTA_DUMP", dump}});
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(read_host_file(outside), "kept");
    for (const char* name : {"/0001.txt", "/0001.attr"}) {
      ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dump + name))) << name;
    }
    // The dump holds the point the transcript shows.
    const std::vector<TranscriptPoint> points = transcript_points(ended.transcript);
    ASSERT_EQ(points.size(), 1u) << ended.transcript;
    std::string rows;
    for (const std::string& line : points[0].lines) rows += line + "\n";
    EXPECT_EQ(read_host_file(dump + "/0001.txt"), rows);
    EXPECT_TRUE(rows.starts_with("hi ")) << rows;
  }
}

}  // namespace
}  // namespace korvanta::e2e
