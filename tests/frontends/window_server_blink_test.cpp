// The X server blinks the window's cursor from presents the window queued
// for the blink edges ahead, while the window's thread sleeps; a change of
// the screen replaces what the server still has queued.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "frontends/window/window_frontend.h"
#include "platform/video.h"
#include "tests/frontends/window_display_suite.h"
#include "tests/support/test_machine.h"
// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include "tests/frontends/window_server_reader.h"

namespace korvanta {
namespace {

constexpr int kScale = 2;
constexpr int kCellWidth = kGlyphWidth * kScale;
constexpr int kCellHeight = kGlyphHeight * kScale;
struct ServerBlinkFixture : WindowDisplaySuite {
  void SetUp() override {
    if (!display_up()) GTEST_SKIP() << "no X server: " << no_display_reason;
    machine = make_test_machine();
    std::string error;
    auto loaded = load_code_page_font(error);
    ASSERT_TRUE(loaded) << error;
    font.emplace(*loaded);
    window = WindowFrontend::open(*machine, *loaded, WindowOptions{.scale = kScale}, error);
    if (!window) GTEST_SKIP() << "no X server: " << error;
    machine->set_frontend(window.get());
    reader.emplace();
    ASSERT_TRUE(reader->has_present()) << "the tests' Xvfb has no Present extension";
    for (int column = 0; column < kTextColumns; ++column) {
      write_text_cell(*machine, 10, column, {static_cast<uint8_t>('a' + column % 26), 0x1E});
      write_text_cell(*machine, 20, column, {static_cast<uint8_t>('0' + column % 10), 0x2F});
    }
    set_cursor_position(*machine, {10, 5});
    place = window->read_window().screen;
    ASSERT_EQ(place.width, kTextScreenWidth * kScale);
    ASSERT_TRUE(capture_text_frame(*machine).screen.cursor_visible);
    // The window learns the server's frame clock in about half a second,
    // then queues the edges ahead.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  }

  // The cell at `row`, `column` of the machine's screen painted afresh
  // with the cursor shown or not, scaled as the window scales it.
  Pixels fresh_cell(int row, int column, bool cursor_shown) const {
    ScreenImage whole;
    paint_text(capture_text_frame(*machine), *font, BlinkPhase{true, cursor_shown}, whole);
    Pixels cell(static_cast<std::size_t>(kCellWidth) * kCellHeight);
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        cell[static_cast<std::size_t>(y) * kCellWidth + x] =
            whole.at(column * kGlyphWidth + x / kScale, row * kGlyphHeight + y / kScale);
      }
    }
    return cell;
  }

  std::optional<Pixels> server_cell(int row, int column) {
    return reader->read(place.x + column * kCellWidth, place.y + row * kCellHeight, kCellWidth, kCellHeight);
  }

  // What the server shows of a cell: the fresh paint with the cursor, the
  // one without, or neither.
  enum class Look { kCursorShown, kCursorHidden, kNeither };
  Look server_look(int row, int column) {
    const std::optional<Pixels> shown = server_cell(row, column);
    if (!shown) return Look::kNeither;
    // Hidden first: a hidden cursor paints the same in both phases.
    if (*shown == fresh_cell(row, column, false)) return Look::kCursorHidden;
    if (*shown == fresh_cell(row, column, true)) return Look::kCursorShown;
    return Look::kNeither;
  }

  std::unique_ptr<Machine> machine;
  std::optional<CodePageFont> font;
  std::unique_ptr<WindowFrontend> window;
  std::optional<ServerReader> reader;
  ScreenPlace place;
};

// What the cells show over `duration`, read every few milliseconds.
struct Watched {
  int looks = 0;
  int neither = 0;       // reads that were no fresh paint of the screen
  int turns = 0;         // the cursor shown, then hidden, or back
  bool shown = false;    // a read showed the cursor's lines
};

Watched watch(ServerBlinkFixture& test, int row, int column, std::chrono::milliseconds duration) {
  Watched watched;
  std::optional<ServerBlinkFixture::Look> last;
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    const ServerBlinkFixture::Look look = test.server_look(row, column);
    ++watched.looks;
    if (look == ServerBlinkFixture::Look::kNeither) {
      ++watched.neither;
    } else {
      if (last && *last != look) ++watched.turns;
      last = look;
      watched.shown = watched.shown || look == ServerBlinkFixture::Look::kCursorShown;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  return watched;
}

// Twelve edges in 1.6 s: the server turns the cursor on and off at them
// (a read may miss a phase on a busy machine, so half of the turns are
// enough), while the window's thread wakes only to extend the queue.
TEST_F(ServerBlinkFixture, TheServerBlinksTheCursorWhileTheWindowsThreadSleeps) {
  const uint64_t wakes_before = window->wake_ups();
  const Watched watched = watch(*this, 10, 5, std::chrono::milliseconds(1600));
  const uint64_t wakes = window->wake_ups() - wakes_before;
  EXPECT_EQ(watched.neither, 0) << "of " << watched.looks << " reads";
  EXPECT_GE(watched.turns, 6);
  // Blinking itself, the thread would wake at each of the twelve edges.
  EXPECT_LE(wakes, 4u);
}

// After each change the server shows what a full paint would, and goes on
// doing so across the next two edges and more: the presents it had queued
// for the cell before the change were replaced. Both the cell the cursor
// left and the one it is in are watched.
TEST_F(ServerBlinkFixture, AChangeReplacesThePresentsTheServerHadQueued) {
  struct Step {
    const char* what;
    std::function<void(Machine&)> change;
    bool blinks;   // the cursor blinks afterwards
    // The change comes early in a phase without the cursor, just after the
    // window painted a frame in that phase: hiding the cursor then changes
    // nothing on the window's own surface.
    bool in_hidden_phase = false;
  };
  const uint16_t shape = cursor_shape(*machine);
  const Step steps[] = {
      {"the cursor moves", [](Machine& m) { set_cursor_position(m, {20, 40}); }, true},
      {"its cell changes", [](Machine& m) { write_text_cell(m, 20, 40, {'Q', 0x4E}); }, true},
      {"the cursor is hidden", [](Machine& m) { set_cursor_shape(m, 0x2000); }, false, true},
      {"the cell changes under the hidden cursor", [](Machine& m) { write_text_cell(m, 20, 40, {'R', 0x1F}); }, false},
      {"the cursor shows again", [shape](Machine& m) { set_cursor_shape(m, shape); }, true},
  };
  for (const Step& step : steps) {
    if (step.in_hidden_phase) {
      for (const Look phase : {Look::kCursorShown, Look::kCursorHidden}) {
        for (int look = 0; look < 200 && server_look(20, 40) != phase; ++look) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      write_text_cell(*machine, 0, 0, {'P', 0x07});
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    step.change(*machine);
    // The window repaints on its own thread: the server gets a moment.
    bool fresh = false;
    for (int look = 0; look < 100 && !fresh; ++look) {
      fresh = server_look(20, 40) != Look::kNeither && server_look(10, 5) != Look::kNeither;
      if (!fresh) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fresh) << step.what;
    const Watched left = watch(*this, 10, 5, std::chrono::milliseconds(350));
    const Watched now = watch(*this, 20, 40, std::chrono::milliseconds(700));
    EXPECT_EQ(left.neither, 0) << step.what << ": the cell the cursor left, of " << left.looks << " reads";
    EXPECT_FALSE(left.shown) << step.what << ": the cursor shows where it was";
    EXPECT_EQ(now.neither, 0) << step.what << ": the cursor's cell, of " << now.looks << " reads";
    if (step.blinks) {
      EXPECT_GE(now.turns, 2) << step.what;
    } else {
      EXPECT_EQ(now.turns, 0) << step.what;
      EXPECT_FALSE(now.shown) << step.what;
    }
  }
}

}  // namespace
}  // namespace korvanta
