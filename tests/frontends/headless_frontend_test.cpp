/*
 * Drives HeadlessFrontend as a DOS program would by polling an empty keyboard, with the key script
 * coming through a pipe and the transcript going to a memory stream. An empty poll writes the
 * screen as a numbered point and then puts one key into the machine's keyboard, from where the
 * tests pop it. Once the script is used up the poll returns false, and a word it cannot type
 * raises SessionEnded. Pauses and the program's end are the other sources of points.
 */
#include "frontends/headless/headless_frontend.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/bios/keyboard.h"
#include "platform/machine/session_end.h"
#include "tests/support/screen_reader.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// A machine, a key script behind a pipe and a transcript in memory.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    ASSERT_EQ(pipe(keys_), 0);
    out_ = open_memstream(&buffer_, &size_);
    transcript_ = std::make_unique<Transcript>(out_, "");
    frontend_ = std::make_unique<HeadlessFrontend>(keys_[0], *transcript_);
  }
  // The stream is closed before its buffer is freed, since fclose still updates buffer_ and size_.
  // The write end is closed here only if script() has not done so.
  void TearDown() override {
    close(keys_[0]);
    if (keys_[1] >= 0) close(keys_[1]);
    std::fclose(out_);
    std::free(buffer_);
  }
  // Closing the write end is what lets the reader see the end of the script, and the -1 keeps
  // TearDown from closing it twice. The text must fit the pipe's buffer, because nothing reads
  // while it is written. A test can call this once.
  void script(std::string_view text) {
    ASSERT_EQ(write(keys_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(keys_[1]);
    keys_[1] = -1;
  }
  std::string transcript_text() {
    // A memory stream brings buffer_ and size_ up to date only at a flush or a close.
    std::fflush(out_);
    return std::string(buffer_, size_);
  }
  std::size_t points() {
    // The added line end lets a header at the very start of the transcript match the same pattern
    // as the later ones.
    std::string text = "\n" + transcript_text();
    std::size_t count = 0;
    for (auto at = text.find("\n=== "); at != std::string::npos; at = text.find("\n=== ", at + 1)) ++count;
    return count;
  }

  std::unique_ptr<Machine> machine_;
  int keys_[2] = {-1, -1};
  std::FILE* out_ = nullptr;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<Transcript> transcript_;
  std::unique_ptr<HeadlessFrontend> frontend_;
};

TEST_F(HeadlessTest, EachEmptyPollHandsOverOneKeyAfterAPointOfTheScreen) {
  script("x F1\n");
  machine_->write8(text_cell_address(1, 1), 'A');
  Keyboard keyboard(*machine_);

  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  // The point holds the full 25 rows of 80 columns with trailing blanks kept, so the single A is
  // followed by 79 spaces.
  std::string expected = "=== 0001 key ===\nA" + std::string(79, ' ') + "\n";
  for (int row = 2; row <= 25; ++row) expected += std::string(80, ' ') + "\n";
  EXPECT_EQ(transcript_text(), expected);
  auto key = keyboard.pop();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'x');
  EXPECT_FALSE(keyboard.pop());

  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  key = keyboard.pop();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->word(), 59 << 8);  // F1: character 0, scan code 59
  EXPECT_FALSE(keyboard.pop());
  EXPECT_EQ(points(), 2u);
}

TEST_F(HeadlessTest, CtrlAndAltAreHeldWhileTheirKeyIsTheLatest) {
  script("C-x M-x Enter");
  Keyboard keyboard(*machine_);
  // Left Shift is set beforehand to show that the frontend changes only the Ctrl and Alt bits and
  // leaves the others alone.
  keyboard.set_shift_flags(kShiftLeft);
  struct Step {
    uint8_t held;
    uint16_t word;
  };
  // The high byte is the scan code and the low byte the character: Ctrl-X gives 0x2D with 0x18,
  // Alt-X the same scan code with character 0. The plain Enter then releases both.
  constexpr Step kSteps[] = {{kShiftCtrl, 0x2D18}, {kShiftAlt, 0x2D00}, {0, 0x1C0D}};
  for (const auto& step : kSteps) {
    ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
    EXPECT_EQ(keyboard.shift_flags(), kShiftLeft | step.held) << std::hex << step.word;
    auto key = keyboard.pop();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->word(), step.word);
  }
}

TEST_F(HeadlessTest, CtrlCAndCtrlBreakCallForTheirBreakVector) {
  script("C-c C-Break");
  Keyboard keyboard(*machine_);
  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  // The break request and the key word are separate results of one poll: Ctrl-C also queues
  // character 3, and Ctrl-Break queues a zero word.
  EXPECT_EQ(keyboard.take_break(), kVectorCtrlC);
  EXPECT_EQ(keyboard.pop()->word(), 0x2E03);
  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  EXPECT_EQ(keyboard.take_break(), kVectorCtrlBreak);
  EXPECT_EQ(keyboard.pop()->word(), 0x0000);
}

TEST_F(HeadlessTest, TheEndOfTheScriptEndsTheInputForTheWholeSession) {
  script("a");
  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  EXPECT_FALSE(frontend_->on_empty_poll(*machine_));
  // The end is recorded in the machine's state and not just in this frontend, which is how the
  // second frontend below learns of it.
  EXPECT_NE(machine_->state().session.input_ended.load(), 0);
  EXPECT_EQ(points(), 1u);

  // Another process of the session with keys still to read gets none.
  int more[2];
  ASSERT_EQ(pipe(more), 0);
  ASSERT_EQ(write(more[1], "b ", 2), 2);
  HeadlessFrontend other(more[0], *transcript_);
  // Refused although two bytes wait in its own pipe.
  EXPECT_FALSE(other.on_empty_poll(*machine_));
  close(more[0]);
  close(more[1]);
}

TEST_F(HeadlessTest, AWordIsTypedOneCharacterAtEachEmptyPollWithItsPoint) {
  script("EXIT Enter");
  Keyboard keyboard(*machine_);
  for (int word : {0x1245, 0x2D58, 0x1749, 0x1454, 0x1C0D}) {
    ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
    auto key = keyboard.pop();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->word(), word);
    EXPECT_FALSE(keyboard.pop());
  }
  EXPECT_FALSE(frontend_->on_empty_poll(*machine_));
  EXPECT_EQ(points(), 5u);
}

TEST_F(HeadlessTest, AWordTooLongToReadWholeIsRefusedNotCut) {
  script(std::string(KeyReader::kMaxNameBytes + 1, 'q') + " Enter");
  try {
    frontend_->on_empty_poll(*machine_);
    FAIL() << "no SessionEnded";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exit_status, 2);
    EXPECT_NE(ended.reason.find("more than 64 characters"), std::string::npos) << ended.reason;
  }
  // Nothing of the word was typed before it was refused.
  EXPECT_TRUE(Keyboard(*machine_).empty());
}

TEST_F(HeadlessTest, AWordNoKeyCanTypeEndsTheSessionWithStatusTwo) {
  script("a Gr\xC3\xBC\xC3\x9F b");
  ASSERT_TRUE(frontend_->on_empty_poll(*machine_));
  // Takes out the 'a', so that the empty keyboard checked at the end speaks for the refused word
  // alone.
  Keyboard(*machine_).flush();
  try {
    frontend_->on_empty_poll(*machine_);
    FAIL() << "no SessionEnded";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exit_status, 2);
    // The reason quotes the word with its UTF-8 bytes intact and stays on one line.
    EXPECT_NE(ended.reason.find("Gr\xC3\xBC\xC3\x9F"), std::string::npos) << ended.reason;
    EXPECT_EQ(ended.reason.find('\n'), std::string::npos);
  }
  EXPECT_TRUE(Keyboard(*machine_).empty());
  // G and r could be typed by themselves, but the word is refused before its first letter, so only
  // the point of 'a' exists.
  EXPECT_EQ(points(), 1u);
}

TEST_F(HeadlessTest, PausesOfOneSecondOrMoreArePoints) {
  frontend_->on_pause(*machine_, 2);
  // The argument counts timer ticks, about 18.2 a second, so 17 is the longest pause that still
  // leaves no point.
  frontend_->on_pause(*machine_, 17);
  EXPECT_EQ(points(), 0u);
  frontend_->on_pause(*machine_, 18);   // pause_seconds(1)
  frontend_->on_pause(*machine_, 182);  // pause_seconds(10)
  EXPECT_EQ(points(), 2u);
  EXPECT_NE(transcript_text().find("=== 0002 pause ===\n"), std::string::npos);
}

TEST_F(HeadlessTest, OnlyTheSessionsLeaderWritesTheEndPointAndOnlyOnce) {
  // The child writes to a stream of its own and reports through its exit status: 10 if it got no
  // stream, 11 if the frontend wrote anything, 0 if it stayed silent.
  const pid_t child = start_session_child(machine_->descriptor(), [this](Machine& attached) {
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&text, &length);
    if (out == nullptr) _exit(10);
    Transcript transcript(out, "");
    HeadlessFrontend(keys_[0], transcript).on_program_end(attached);
    std::fflush(out);
    if (length != 0) _exit(11);
  });
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a child process wrote an end point";

  frontend_->on_program_end(*machine_);
  frontend_->on_program_end(*machine_);
  EXPECT_EQ(points(), 1u);
  // The header with its line end is 17 characters long. The number 0001 shows that the child's
  // call used up no point number either.
  EXPECT_EQ(transcript_text().substr(0, 17), "=== 0001 end ===\n");
}

}  // namespace
}  // namespace korvanta
