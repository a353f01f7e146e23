#include "frontends/first_tone_notice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct Heard : SpeakerSink {
  std::vector<uint16_t> divisors;
  void play(uint16_t divisor, uint64_t, uint64_t) override { divisors.push_back(divisor); }
};

// stderr caught in a file for the test's span.
class CaughtStderr {
 public:
  CaughtStderr() : path_((folder_ / "stderr").string()) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    saved_ = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~CaughtStderr() { restore(); }
  std::string text() {
    restore();
    std::ifstream in(path_);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  TempFolder folder_{"korvanta-notice"};
  std::string path_;
  int saved_ = -1;
};

// A session that only keeps silent says nothing; the first tone brings the
// line, once, also when a hand-over's new image makes its own notice.
TEST(FirstToneNotice, OneLineASessionAtItsFirstTone) {
  auto machine = make_test_machine();
  Heard heard;
  CaughtStderr caught;
  {
    FirstToneNotice first(*machine, "installer: no sound device", &heard);
    first.play(0, 0, 100);
    first.play(0, 100, 100);
    first.play(1492, 200, 100);
    first.play(1129, 300, 100);
  }
  FirstToneNotice after_exec(*machine, "korvanta: no sound device", nullptr);
  after_exec.play(1004, 400, 100);
  EXPECT_EQ(caught.text(), "installer: no sound device\n");
  EXPECT_EQ(heard.divisors, (std::vector<uint16_t>{0, 0, 1492, 1129}));
}

}  // namespace
}  // namespace korvanta
