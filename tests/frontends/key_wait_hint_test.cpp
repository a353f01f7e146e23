/*
 * Checks the two halves of the hint that a program waits for a key: KeyWaitWatch decides from
 * recent polls and the video mode, and TerminalTitleHint turns changes of that state into escape
 * sequences.
 */
#include "frontends/key_wait_hint.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/video.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TEST(KeyWaitHint, AWaitCountsInTheGraphicsModeWhilePollsComeAndEndsWithoutThem) {
  auto machine = make_test_machine();
  KeyWaitWatch watch;
  EXPECT_FALSE(watch.waiting_in_graphics(*machine));
  watch.polled();
  EXPECT_FALSE(watch.waiting_in_graphics(*machine)) << "a text screen says what it waits for itself";
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  watch.polled();
  EXPECT_TRUE(watch.waiting_in_graphics(*machine));
  // Sleeps a little past the linger time without a poll, so that the wait counts as over.
  std::this_thread::sleep_for(kKeyWaitLinger + std::chrono::milliseconds(50));
  EXPECT_FALSE(watch.waiting_in_graphics(*machine));
}

TEST(KeyWaitHint, TheTerminalsTitleIsSavedSetAndPutBackOnce) {
  TerminalTitleHint hint;
  std::string out;
  hint.update(false, out);
  EXPECT_EQ(out, "") << "nothing to undo";
  hint.update(true, out);
  EXPECT_EQ(out, "\x1b[22;0t\x1b]2;KORVANTA - press a key to go on\a");
  out.clear();
  // An unchanged state writes nothing, so the title is saved once and one restore matches it.
  hint.update(true, out);
  EXPECT_EQ(out, "");
  hint.update(false, out);
  EXPECT_EQ(out, "\x1b]2;KORVANTA\a\x1b[23;0t");
}

}  // namespace
}  // namespace korvanta
