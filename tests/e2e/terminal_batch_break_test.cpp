// Ctrl-C and Ctrl-Break in a batch file that loops for ever, as a person
// meets them: the interpreter in a tmux pane (the terminal frontend), a
// batch file that starts itself again and again, the break keys, and DOS's
// question whether to end the batch.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/program_run.h"
#include "tests/e2e/tmux_pane.h"

namespace korvanta::e2e {
namespace {

using std::chrono::seconds;

const std::string kQuestion = "Stapelverarbeitung abbrechen (J/N)?";

// The row of the last question asked, or -1.
int last_question(const PaneRows& rows) {
  for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row) {
    if (rows[static_cast<size_t>(row)].starts_with(kQuestion)) return row;
  }
  return -1;
}

// True when a row below the last question starts with `text`.
bool below_question(const PaneRows& rows, const std::string& text) {
  const int question = last_question(rows);
  if (question < 0) return false;
  for (size_t row = static_cast<size_t>(question) + 1; row < rows.size(); ++row) {
    if (rows[row].starts_with(text)) return true;
  }
  return false;
}

std::string shown(const PaneRows& rows) {
  std::string screen;
  for (const auto& row : rows) screen += row + "\n";
  return screen;
}

class TerminalBatchBreak : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed (Debian: tmux)";
    // The folder is no drive's, so it becomes A:.
    std::ofstream(folder_.path() + "/SCHLEIFE.BAT", std::ios::binary) << "@ECHO OFF\r\nECHO Runde\r\nSCHLEIFE\r\n";
    std::ofstream(folder_.path() + "/run.sh")
        << "cd '" << folder_.path() << "' || exit 1\n"
        << "echo $$ > '" << folder_.path() << "/pid'\n"
        << "exec env -i PATH=\"$PATH\" TERM=\"$TERM\" LANG=C.UTF-8 HOME='" << folder_.path() << "'"
        << " KORVANTA_PREFIX='" << folder_.path() << "/prefix' '" << KORVANTA_COMMAND_PROGRAM << "'\n";
    pane_ = std::make_unique<TmuxPane>(folder_.path(), "sh '" + folder_.path() + "/run.sh'");
    ASSERT_TRUE(pane_->started()) << "tmux could not start a session";
  }

  PaneRows await(const std::function<bool(const PaneRows&)>& ready, const char* what) {
    PaneRows rows;
    const bool ok = pane_->wait_for(ready, seconds(20), rows);
    EXPECT_TRUE(ok) << what << ":\n" << shown(rows);
    return rows;
  }
  pid_t interpreter() const {
    std::ifstream in(folder_.path() + "/pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  TempFolder folder_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalBatchBreak, CtrlCAndCtrlBreakAskAndJEndsTheBatch) {
  await([](const PaneRows& rows) { return rows[0].starts_with("A:\\>"); }, "the prompt");
  ASSERT_TRUE(pane_->send_keys({"S", "C", "H", "L", "E", "I", "F", "E", "Enter"}));
  await([](const PaneRows& rows) { return rows[23].starts_with("Runde"); }, "the loop runs");

  // Ctrl-C: the question, and N goes on with the batch.
  ASSERT_TRUE(pane_->send_keys({"C-c"}));
  PaneRows rows = await([](const PaneRows& r) { return last_question(r) >= 0; }, "the question after Ctrl-C");
  ASSERT_GE(last_question(rows), 1);
  EXPECT_EQ(rows[static_cast<size_t>(last_question(rows)) - 1].substr(0, 2), "^C") << shown(rows);
  ASSERT_TRUE(pane_->send_keys({"n"}));
  await(
      [](const PaneRows& r) {
        const int question = last_question(r);
        const bool answered = question < 0 || r[static_cast<size_t>(question)].starts_with(kQuestion + "N");
        return answered && r[23].starts_with("Runde");
      },
      "N lets the batch go on");

  // Ctrl-Break (the terminal's quit signal): the question again, J ends it.
  ASSERT_EQ(kill(interpreter(), SIGQUIT), 0);
  await(
      [](const PaneRows& r) {
        const int question = last_question(r);
        return question >= 0 && !r[static_cast<size_t>(question)].starts_with(kQuestion + "N");
      },
      "the question after Ctrl-Break");
  ASSERT_TRUE(pane_->send_keys({"j"}));
  rows = await([](const PaneRows& r) { return below_question(r, "A:\\>"); }, "J ends the batch: the prompt");
  EXPECT_TRUE(rows[static_cast<size_t>(last_question(rows))].starts_with(kQuestion + "J")) << shown(rows);
  EXPECT_FALSE(below_question(rows, "Runde")) << shown(rows);
}

}  // namespace
}  // namespace korvanta::e2e
