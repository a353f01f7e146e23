/*
 * Checks how KeyReader splits a script of key names read from a descriptor. Each test feeds text
 * into a pipe, builds a reader on the read end and takes names from it one by one.
 */
#include "frontends/headless/key_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace korvanta {
namespace {

// A key script behind a pipe, as stdin is when a test starts a program.
class KeyScript : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(ends_), 0); }
  void TearDown() override {
    close(ends_[0]);
    // feed may have closed this end already and left -1, so it isn't closed twice.
    if (ends_[1] >= 0) close(ends_[1]);
  }
  void feed(std::string_view text, bool end = true) {
    ASSERT_EQ(write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    if (end) {
      close(ends_[1]);
      ends_[1] = -1;
    }
  }
  // Reads up to the end of the pipe, so feed must have closed the write end first, or this would
  // block.
  std::string rest() {
    std::string text;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(ends_[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
    return text;
  }
  int ends_[2] = {-1, -1};
};

TEST_F(KeyScript, NamesAreSeparatedByAnyWhiteSpace) {
  feed("  a\tEnter\n\nF1 \r\nC-c");
  KeyReader reader(ends_[0]);
  for (std::string_view expected : {"a", "Enter", "F1", "C-c"}) {
    auto name = reader.next_name();
    ASSERT_TRUE(name) << expected;
    EXPECT_EQ(*name, expected);
  }
  EXPECT_FALSE(reader.next_name());
  EXPECT_FALSE(reader.next_name());
}

TEST_F(KeyScript, ReadsNothingBeyondTheNameItHandsOver) {
  // A child process that inherits the descriptor must find the next name.
  feed("Enter  b c");
  KeyReader reader(ends_[0]);
  EXPECT_EQ(reader.next_name(), "Enter");
  EXPECT_EQ(rest(), " b c");
}

TEST_F(KeyScript, ReturnsANameBeforeTheScriptHasEnded) {
  // The pipe stays open, so a reader that waits for more than the space after "x" would hang here.
  feed("x ", false);
  KeyReader reader(ends_[0]);
  EXPECT_EQ(reader.next_name(), "x");
}

TEST_F(KeyScript, CutsAnEndlessNameAndGoesOnAfterIt) {
  std::string blob(1000, 'z');
  feed(blob + " q");
  KeyReader reader(ends_[0]);
  // The rest of the 1000 letters is skipped and not handed out as further names.
  EXPECT_EQ(reader.next_name(), std::string(KeyReader::kMaxNameBytes, 'z'));
  EXPECT_EQ(reader.next_name(), "q");
}

}  // namespace
}  // namespace korvanta
