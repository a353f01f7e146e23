// The text state the terminal and the window compare at each key poll: any
// change to what a text frame shows must change it, a store straight into
// text memory included (it marks nothing), and the program thread's read
// must agree with a frontend thread's copy.
#include "frontends/text_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/bios/video.h"
#include "platform/machine/screen_snapshot.h"
#include "platform/pc_constants.h"
#include "tests/support/screen_reader.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TextState copied_state(const Machine& machine) {
  ScreenSnapshot snapshot;
  ScreenReader().take(machine, snapshot);
  return text_state(snapshot);
}

TEST(TextState, EachChangeOfWhatATextFrameShowsChangesIt) {
  struct Case {
    const char* what;
    std::function<void(Machine&)> change;
  };
  const Case kCases[] = {
      {"a character stored into the last cell", [](Machine& m) { put_screen_text(m, 25, 80, "x", 0x07); }},
      {"an attribute of the first cell", [](Machine& m) { m.write8(Machine::linear(kSegmentTextColour, 1), 0x1E); }},
      {"the cursor's row",
       [](Machine& m) {
         set_cursor_position(m, {5, 0});
       }},
      {"the cursor's column",
       [](Machine& m) {
         set_cursor_position(m, {0, 79});
       }},
      {"the cursor's start line", [](Machine& m) { set_cursor_shape(m, 0x0007); }},
      {"the cursor's end line", [](Machine& m) { set_cursor_shape(m, 0x0600); }},
      {"the mode", [](Machine& m) { ASSERT_TRUE(set_video_mode(m, kVideoModeTextGrey80)); }},
  };
  for (const Case& item : kCases) {
    SCOPED_TRACE(item.what);
    TestMachine machine;
    ASSERT_TRUE(set_video_mode(*machine, kVideoModeTextColour80));
    set_cursor_shape(*machine, 0x0607);
    const TextState before = text_state(*machine);
    EXPECT_EQ(before, copied_state(*machine));
    EXPECT_EQ(text_state(*machine), before) << "reading changes nothing";
    item.change(*machine);
    const TextState after = text_state(*machine);
    EXPECT_NE(after, before);
    EXPECT_EQ(after, copied_state(*machine));
  }
}

}  // namespace
}  // namespace korvanta
