/*
 * Runs the cursor addressing and colour count lookups against entries compiled on the spot, with
 * TERM names covering present, missing, cancelled and hostile entries. SetUp writes the source,
 * has tic build a database beside it and points TERMINFO there; the lookups then see their
 * environment only through the map behind variables(). Where tic cannot do its work, the tests are
 * skipped rather than failed.
 */
#include "frontends/terminal/terminfo_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// Terminal descriptions compiled by ncurses' own tic into a folder of the
// test's, so the entries are real terminfo files in both of its formats.
class TerminfoCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // tic reads the source. The count 0x1000000 in widecup does not fit a 16-bit number, which
    // makes tic choose the 32-bit format for that entry.
    std::ofstream(folder_ + "/test.src")
        << "nocup|a printing terminal,\n\tcols#80, bel=^G, cr=\\r,\n"
           "withcup|an addressable terminal,\n\tcols#80, bel=^G, cup=\\E[%i%p1%d;%p2%dH,\n"
           "widecup|an addressable terminal with 32-bit numbers,\n\tcolors#0x1000000, cup=\\E[%i%p1%d;%p2%dH,\n"
           "cancelled|addressing cancelled,\n\tcup@, use=withcup,\n"
           "palette|256 colours,\n\tcolors#256, cup=\\E[%i%p1%d;%p2%dH,\n";
    const std::string command = "tic -x -o '" + folder_ + "/db' '" + folder_ + "/test.src' 2>/dev/null";
    // A skip in SetUp also keeps the test body from running.
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic (Debian: ncurses-bin) could not compile the entries";
    variables_ = {{"TERMINFO", folder_ + "/db"}, {"HOME", folder_}};
  }

  TerminfoVariables variables() {
    // The returned pointer refers to the string in variables_, so it lasts only while that map
    // entry is unchanged. A name not in the map gives null, as getenv does.
    return [this](const char* name) -> const char* {
      auto found = variables_.find(name);
      return found == variables_.end() ? nullptr : found->second.c_str();
    };
  }
  bool addressable(std::string_view term) { return terminal_has_cursor_addressing(term, variables()); }

  TempFolder temp_{"korvanta-terminfo"};
  std::string folder_;
  std::map<std::string, std::string> variables_;
};

TEST_F(TerminfoCheck, CursorAddressingComesFromTheEntryOrTheNamesThatHaveNone) {
  // A fifo where an entry should be is passed over, never waited on.
  std::filesystem::create_directories(folder_ + "/db/f");
  // Entries lie in a directory named after their first letter, hence f for fifoterm.
  ASSERT_EQ(mkfifo((folder_ + "/db/f/fifoterm").c_str(), 0600), 0);
  struct Case {
    std::string_view term;
    bool addressable;
  };
  // "dumb" has no entry here, so its name alone decides. In "cancelled", cup@ stands before
  // use=withcup and so wins over the inherited capability. Followed as a path, "../db/n/nocup"
  // would reach the nocup entry and give false; true shows it is treated as unknown.
  constexpr Case kCases[] = {
      {"", false},
      {"dumb", false},
      {"nocup", false},
      {"cancelled", false},
      {"withcup", true},
      {"widecup", true},
      {"no-such-terminal", true},  // unknown: an ANSI terminal
      {"../db/n/nocup", true},     // no way out of the folders
      {"fifoterm", true},
  };
  for (const auto& item : kCases) EXPECT_EQ(addressable(item.term), item.addressable) << "TERM=" << item.term;
}

TEST_F(TerminfoCheck, TheColourCountComesFromTheEntryInBothFormats) {
  struct Case {
    std::string_view term;
    std::optional<int> colours;
  };
  // An entry without a colour count gives 0, while no entry at all gives nullopt, so callers can
  // tell the two apart.
  const Case kCases[] = {
      {"palette", 256}, {"widecup", 1 << 24}, {"withcup", 0}, {"no-such-terminal", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& item : kCases) {
    EXPECT_EQ(terminal_colour_count(item.term, variables()), item.colours) << "TERM=" << item.term;
  }
}

}  // namespace
}  // namespace korvanta
