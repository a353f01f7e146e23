/*
 * Checks when a machine counts as waiting for a key: a poll starts the wait, it lapses when no
 * further poll comes, and it is told only in a graphics mode. A watch can see polls made by
 * another process on the same machine. The hint itself is put into the terminal's title.
 */
#include "frontends/key_wait_hint.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <thread>

#include "frontends/attached_frontend.h"
#include "platform/bios/video.h"
#include "platform/machine/machine_changes.h"
#include "platform/machine/monotonic_clock.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TEST(KeyWaitHint, AWaitCountsInTheGraphicsModeWhilePollsComeAndEndsWithoutThem) {
  auto machine = make_test_machine();
  KeyWaitWatch watch;
  EXPECT_FALSE(watch.waiting_in_graphics(*machine));
  watch.polled(*machine);
  EXPECT_FALSE(watch.waiting_in_graphics(*machine)) << "a text screen says what it waits for itself";
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  // The mode changed after the last poll, so a new poll is needed before the wait counts.
  EXPECT_FALSE(watch.waiting_in_graphics(*machine)) << "the prompt's polls before the switch are no picture's wait";
  watch.polled(*machine);
  EXPECT_TRUE(watch.waiting_in_graphics(*machine));
  std::this_thread::sleep_for(kKeyWaitLinger + std::chrono::milliseconds(50));
  EXPECT_FALSE(watch.waiting_in_graphics(*machine));
}

// KORVANTA.EXE started from the batch file waits in a process of its own:
// its first poll wakes the leading process's frontend, whose watch then
// tells the wait.
TEST(KeyWaitHint, AProgramInAnotherProcessWaitingForAKeyIsSeenByTheLeadingOne) {
  auto machine = make_test_machine(MachineSettings{}, ClockMode::real);
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  // Read before the child starts; a first poll that came before this line would otherwise go
  // unnoticed until the deadline.
  const uint32_t seen = machine_change_sequence(*machine);
  pid_t child = start_session_child(machine->descriptor(), [](Machine& attached) {
    AttachedFrontend frontend;
    // Twenty polls 5 ms apart keep the wait alive for about 100 ms, while the parent wakes and
    // looks.
    for (int poll = 0; poll < 20; ++poll) {
      frontend.on_empty_poll(attached);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_GT(child, 0);
  const int64_t deadline = monotonic_ns() + 5'000'000'000;
  EXPECT_TRUE(wait_for_machine_change(*machine, seen, deadline)) << "the first poll woke no frontend";
  EXPECT_TRUE(KeyWaitWatch().waiting_in_graphics(*machine));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Output comes only on a change: a second true writes nothing, and false before any true has
// nothing to put back.
TEST(KeyWaitHint, TheTerminalsTitleIsSavedSetAndPutBackOnce) {
  TerminalTitleHint hint;
  std::string out;
  hint.update(false, out);
  EXPECT_EQ(out, "") << "nothing to undo";
  hint.update(true, out);
  EXPECT_EQ(out, "\x1b[22;0t\x1b]2;KORVANTA - press a key to go on\a");
  out.clear();
  hint.update(true, out);
  EXPECT_EQ(out, "");
  hint.update(false, out);
  EXPECT_EQ(out, "\x1b]2;KORVANTA\a\x1b[23;0t");
}

}  // namespace
}  // namespace korvanta
