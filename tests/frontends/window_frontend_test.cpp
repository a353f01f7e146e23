#include "frontends/window/window_frontend.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <zlib.h>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <chrono>
#include <cstdlib>
#include <string>

#include "frontends/attached_frontend.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/vga.h"
#include "platform/bios/video.h"
#include "platform/machine/session_end.h"
#include "platform/pc_constants.h"
#include "tests/frontends/window_display_suite.h"
#include "tests/support/test_machine.h"
// Last: Xlib's macros (None, Bool, Status) would change the names above.
#include "tests/frontends/window_server_reader.h"

namespace korvanta {
namespace {

constexpr int kScale = 2;

// The glyphs as the console font file holds them, read here on their own:
// a PSF 1 header of four bytes, then sixteen row bytes a character.
std::string font_file_glyphs() {
  gzFile file = gzopen(std::string(kConsoleFontPath).c_str(), "rb");
  if (file == nullptr) return {};
  std::string bytes(4 + 256 * 16, '\0');
  const int got = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(file);
  if (got != static_cast<int>(bytes.size())) return {};
  return bytes.substr(4);
}

struct WindowFixture : WindowDisplaySuite {
  void SetUp() override {
    if (!display_up()) GTEST_SKIP() << "no X server: " << no_display_reason;
    glyphs = font_file_glyphs();
    ASSERT_FALSE(glyphs.empty()) << "the console font (Debian: console-data) is missing";
    machine = make_test_machine();
    std::string error;
    auto font = load_code_page_font(error);
    ASSERT_TRUE(font) << error;
    window = WindowFrontend::open(*machine, *font, WindowOptions{.scale = kScale}, error);
    if (!window) GTEST_SKIP() << "no X server: " << error;
    machine->set_frontend(window.get());
  }

  // Whether `shown(x, y)`, the window's colour at pixel (x, y) of a
  // `scale` times enlarged screen (nothing where it cannot tell), is the
  // machine's screen painted afresh in one of the four blink phases.
  bool shows_a_full_paint(const CodePageFont& font, int scale,
                          const std::function<std::optional<uint32_t>(int x, int y)>& shown) const {
    const TextFrame frame = capture_text_frame(*machine);
    for (const BlinkPhase phase :
         {BlinkPhase{true, true}, BlinkPhase{true, false}, BlinkPhase{false, true}, BlinkPhase{false, false}}) {
      ScreenImage whole;
      paint_text(frame, font, phase, whole);
      bool same = true;
      for (int y = 0; y < kTextScreenHeight * scale && same; ++y) {
        for (int x = 0; x < kTextScreenWidth * scale && same; ++x) {
          same = shown(x, y) == whole.at(x / scale, y / scale);
        }
      }
      if (same) return true;
    }
    return false;
  }

  // Lets the window's thread handle what was pushed before: the frame
  // after the next begins after its events.
  void settle() {
    window->read_window();
    window->read_window();
  }

  // The window's pixel at the screen's pixel (x, y), checking that the
  // whole square of window pixels it became is one colour.
  static bool screen_pixel(const WindowShot& shot, int x, int y, uint32_t& colour) {
    colour = shot.image.at(shot.screen.x + x * kScale, shot.screen.y + y * kScale);
    for (int dy = 0; dy < kScale; ++dy) {
      for (int dx = 0; dx < kScale; ++dx) {
        if (shot.image.at(shot.screen.x + x * kScale + dx, shot.screen.y + y * kScale + dy) != colour) return false;
      }
    }
    return true;
  }

  std::string glyphs;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<WindowFrontend> window;
};

TEST_F(WindowFixture, TheTextScreenShowsEachCellInTheFontsGlyphAndItsColours) {
  struct Colours {
    uint8_t attribute;
    uint32_t foreground, background;
  };
  // The standard text palette as a VGA shows it.
  constexpr Colours kColours[] = {
      {0x1E, 0xFFFF55, 0x0000AA},  // yellow on blue
      {0x4F, 0xFFFFFF, 0xAA0000},  // white on red
      {0x07, 0xAAAAAA, 0x000000},  // light grey on black
      {0x76, 0xAA5500, 0xAAAAAA},  // brown on light grey
      {0x2D, 0xFF55FF, 0x00AA00},  // light magenta on green
  };
  // Every character once, in rows 2-5 and 13-16, in turns of the colours;
  // the rest blank on black, the cursor off.
  for (int code = 0; code < 256; ++code) {
    const int row = code < 128 ? 2 + code / 32 : 13 + (code - 128) / 32;
    const auto attribute = kColours[code % std::size(kColours)].attribute;
    write_text_cell(*machine, row, (code % 32) * 2 + 3, {static_cast<uint8_t>(code), attribute});
  }
  set_cursor_shape(*machine, 0x2000);
  const WindowShot shot = window->read_window();
  ASSERT_EQ(shot.screen, (ScreenPlace{0, 80, 1280, 800}));

  int wrong_cells = 0;
  for (int row = 0; row < kTextRows && wrong_cells < 5; ++row) {
    for (int column = 0; column < kTextColumns && wrong_cells < 5; ++column) {
      const TextCell cell = read_text_cell(*machine, row, column);
      uint32_t foreground = 0xAAAAAA, background = 0;
      for (const Colours& colours : kColours) {
        if (colours.attribute == cell.attribute) {
          foreground = colours.foreground;
          background = colours.background;
        }
      }
      bool same = true;
      for (int y = 0; y < kGlyphHeight && same; ++y) {
        const auto bits = static_cast<uint8_t>(glyphs[cell.character * kGlyphHeight + y]);
        for (int x = 0; x < kGlyphWidth && same; ++x) {
          uint32_t shown = 0;
          same = screen_pixel(shot, column * kGlyphWidth + x, row * kGlyphHeight + y, shown) &&
                 shown == (((bits << x) & 0x80) != 0 ? foreground : background);
        }
      }
      if (!same) {
        ++wrong_cells;
        ADD_FAILURE() << "cell at row " << row << ", column " << column << " (character " << int(cell.character)
                      << ", attribute " << int(cell.attribute) << ")";
      }
    }
  }
  // The letterbox above and below the 640x400 screen is black.
  EXPECT_EQ(shot.image.at(640, 79), 0u);
  EXPECT_EQ(shot.image.at(640, 880), 0u);
}

TEST_F(WindowFixture, TheGraphicsModeShowsEveryPixelAsRenderRgbGivesIt) {
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  VgaState& vga = machine->state().vga;
  // Stripes of all sixteen colour numbers, a diagonal in colour 15, and
  // colour table entry 63 (colour 15) changed as a fade would.
  for (int y = 0; y < kGraphicsHeight; ++y) {
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const int colour = x == y ? 15 : (x / 8 + y / 30) % 16;
      const int offset = y * kPlaneLineBytes + x / 8;
      for (int plane = 0; plane < kPlaneCount; ++plane) {
        if ((colour >> plane) & 1) vga.planes[plane][offset] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  vga_port_write(*machine, kPortDacWriteIndex, 63);
  for (int component : {10, 40, 20}) vga_port_write(*machine, kPortDacData, static_cast<uint8_t>(component));

  std::vector<uint8_t> rgb(kRenderRgbBytes);
  render_rgb(vga, rgb);
  const WindowShot shot = window->read_window();
  ASSERT_EQ(shot.screen, (ScreenPlace{0, 0, 1280, 960}));
  int wrong = 0;
  for (int y = 0; y < kGraphicsHeight && wrong < 5; ++y) {
    for (int x = 0; x < kGraphicsWidth && wrong < 5; ++x) {
      const uint8_t* expected = &rgb[(y * kGraphicsWidth + x) * 3];
      uint32_t shown = 0;
      if (!screen_pixel(shot, x, y, shown) || shown != pixel_of(Rgb{expected[0], expected[1], expected[2]})) {
        ++wrong;
        ADD_FAILURE() << "pixel " << x << "," << y << " shows " << std::hex << shown;
      }
    }
  }
}

// A picture waiting for a key says so in the title; once the waiting ends
// (no more empty polls) the title is the kit's name again.
TEST_F(WindowFixture, TheTitleSaysAKeyGoesOnWhileAPictureWaitsForOne) {
  settle();
  EXPECT_EQ(window->window_title(), "KORVANTA");
  window->on_empty_poll(*machine);  // a text screen's wait: nothing said
  settle();
  EXPECT_EQ(window->window_title(), "KORVANTA");
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  // A waiting program polls again and again; a loaded machine may take
  // longer than the linger for the window's frames, so the polls go on
  // until the title says it (or a few seconds pass).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    window->on_empty_poll(*machine);
    settle();
  } while (window->window_title() != "KORVANTA - press a key to go on" && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(window->window_title(), "KORVANTA - press a key to go on");
  std::this_thread::sleep_for(kKeyWaitLinger + std::chrono::milliseconds(100));
  settle();
  EXPECT_EQ(window->window_title(), "KORVANTA");
}

// KORVANTA.EXE started from the batch file waits in a process of its own:
// its polls reach the window's title all the same.
TEST_F(WindowFixture, TheTitleSaysSoWhileAnotherProgramOfTheSessionWaits) {
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  const pid_t child = start_session_child(machine->descriptor(), [](Machine& attached) {
    AttachedFrontend frontend;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      frontend.on_empty_poll(attached);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    settle();
  } while (window->window_title() != "KORVANTA - press a key to go on" && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(window->window_title(), "KORVANTA - press a key to go on");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(WindowFixture, KeyEventsReachTheBiosBufferAndCtrlCPostsItsBreak) {
  auto key = [](Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
    SDL_PushEvent(&event);
  };
  key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE);
  key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
  settle();
  Keyboard keyboard(*machine);
  EXPECT_EQ(keyboard.shift_flags() & kShiftCtrl, kShiftCtrl);
  auto first = keyboard.pop();
  auto second = keyboard.pop();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->word(), 0x3B00);   // F1
  EXPECT_EQ(second->word(), 0x2E03);  // Ctrl-C
  EXPECT_EQ(keyboard.take_break(), kVectorCtrlC);

  key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
  settle();
  EXPECT_EQ(keyboard.shift_flags() & kShiftCtrl, 0);
}

// Forty characters in one burst, taken by a program that never tells the
// window it polled (one of another process of the session): the BIOS
// buffer holds 15 of them, as on a PC, and the rest go in as it empties.
TEST_F(WindowFixture, KeysBeyondTheBiosBufferWaitInTheWindowUntilItHasRoom) {
  const std::string typed = "dir c:\\korvanta > nul and forty letters!";
  ASSERT_EQ(typed.size(), 40u);
  for (const char c : typed) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.text[0] = c;
    SDL_PushEvent(&event);
  }
  settle();
  // The words between the buffer's head and tail (16 slots, one always free).
  const int buffered = (machine->bda16(kBdaKeyboardTail) - machine->bda16(kBdaKeyboardHead) +
                        (kBdaKeyboardBufferEnd - kBdaKeyboardBufferStart)) %
                       (kBdaKeyboardBufferEnd - kBdaKeyboardBufferStart) / 2;
  EXPECT_EQ(buffered, 15);
  Keyboard keyboard(*machine);
  std::string arrived;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (arrived.size() < typed.size() && std::chrono::steady_clock::now() < deadline) {
    while (auto key = keyboard.pop()) arrived += static_cast<char>(key->character);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(arrived, typed);
}

TEST_F(WindowFixture, ClosingTheWindowEndsTheSessionAtTheNextKeyWait) {
  EXPECT_TRUE(window->on_empty_poll(*machine));
  SDL_Event close{};
  close.type = SDL_QUIT;
  SDL_PushEvent(&close);
  settle();
  EXPECT_EQ(machine->state().session.input_ended.load(), 1);
  try {
    window->on_empty_poll(*machine);
    ADD_FAILURE() << "the key wait went on";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exit_status, kExitInputEnded);
    EXPECT_EQ(ended.reason, kWindowClosedLine);
  }
  EXPECT_TRUE(window->read_window().image.pixels.empty());
}

// The window keeps its picture and repaints only what changed; what it
// shows is still, pixel for pixel, the whole screen painted afresh in the
// blink phase of its frame.
TEST_F(WindowFixture, ChangedRowsAndTheCursorLeaveTheWholeScreenAsAFullPaintWould) {
  std::string error;
  auto font = load_code_page_font(error);
  ASSERT_TRUE(font) << error;
  auto shows_whole_screen = [&](const WindowShot& shot) {
    return shows_a_full_paint(*font, 1, [&](int x, int y) -> std::optional<uint32_t> {
      uint32_t shown = 0;
      if (!screen_pixel(shot, x, y, shown)) return std::nullopt;
      return shown;
    });
  };
  for (int column = 0; column < kTextColumns; ++column) {
    write_text_cell(*machine, 10, column, {static_cast<uint8_t>('0' + column % 10), 0x1E});
  }
  set_cursor_position(*machine, {10, 5});
  EXPECT_TRUE(shows_whole_screen(window->read_window()));
  // A row changes, a blinking cell appears and the cursor moves on.
  write_text_cell(*machine, 10, 6, {'X', 0x4F});
  write_text_cell(*machine, 20, 79, {'B', 0x8E});
  set_cursor_position(*machine, {20, 0});
  EXPECT_TRUE(shows_whole_screen(window->read_window()));
  // Across blink edges, nothing changing on the machine.
  for (int frame = 0; frame < 3; ++frame) {
    SDL_Delay(140);
    EXPECT_TRUE(shows_whole_screen(window->read_window())) << frame;
  }
}

// The window's pixels as the X server holds them: the window of the kit's
// title.
std::optional<ScreenImage> server_pixels(const ScreenImage& size) {
  std::optional<Pixels> pixels = ServerReader().read(0, 0, size.width, size.height);
  if (!pixels) return std::nullopt;
  ScreenImage image;
  image.resize(size.width, size.height);
  image.pixels = std::move(*pixels);
  return image;
}

// The window sends the server only the part of its surface that changed:
// the server comes to show the screen as a full paint of it would, after a
// changed cell, a changed row, a moved cursor and blink edges alike. (A
// read-back of the window sends the whole picture again, so the server is
// read here without one.)
TEST_F(WindowFixture, TheServerShowsTheScreenAsAFullPaintWouldAfterEachKindOfUpdate) {
  std::string error;
  auto font = load_code_page_font(error);
  ASSERT_TRUE(font) << error;
  const WindowShot first = window->read_window();
  ASSERT_FALSE(first.image.pixels.empty());
  auto shows_whole_screen = [&](const ScreenImage& shown) {
    return shows_a_full_paint(*font, kScale, [&](int x, int y) -> std::optional<uint32_t> {
      return shown.at(first.screen.x + x, first.screen.y + y);
    });
  };
  // The window draws on its own thread: the server gets a moment.
  auto server_comes_to_show_whole_screen = [&] {
    for (int look = 0; look < 50; ++look) {
      const std::optional<ScreenImage> shown = server_pixels(first.image);
      if (!shown) return false;
      if (shows_whole_screen(*shown)) return true;
      SDL_Delay(20);
    }
    return false;
  };
  const std::function<void()> steps[] = {
      [&] {
        write_text_cell(*machine, 3, 7, {'K', 0x1E});
      },
      [&] {
        for (int column = 0; column < kTextColumns; ++column) write_text_cell(*machine, 12, column, {'r', 0x2F});
      },
      [&] {
        set_cursor_position(*machine, {24, 79});
      },
      [] { SDL_Delay(140); },  // a cursor blink edge
      [] { SDL_Delay(140); },
  };
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    steps[step]();
    EXPECT_TRUE(server_comes_to_show_whole_screen()) << "after step " << step;
  }
}

// The cursor blinks on the server, 3.75 times a second: over 1.6 s (12
// edges) the server shows the cursor's cell as a fresh paint with the
// cursor and without, turning between them (a read may miss a phase on a
// busy machine, so half of the turns are enough), and never anything else.
TEST_F(WindowFixture, TheServerShowsTheCursorBlinking) {
  std::string error;
  auto font = load_code_page_font(error);
  ASSERT_TRUE(font) << error;
  for (int column = 0; column < kTextColumns; ++column) write_text_cell(*machine, 10, column, {'k', 0x1E});
  set_cursor_position(*machine, {10, 5});
  const ScreenPlace place = window->read_window().screen;
  constexpr int kCellWidth = kGlyphWidth * kScale, kCellHeight = kGlyphHeight * kScale;
  auto fresh_cell = [&](bool cursor_shown) {
    ScreenImage whole;
    paint_text(capture_text_frame(*machine), *font, BlinkPhase{true, cursor_shown}, whole);
    Pixels cell;
    for (int y = 0; y < kCellHeight; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        cell.push_back(whole.at(5 * kGlyphWidth + x / kScale, 10 * kGlyphHeight + y / kScale));
      }
    }
    return cell;
  };
  const Pixels shown = fresh_cell(true), hidden = fresh_cell(false);
  ASSERT_NE(shown, hidden);
  ServerReader reader;
  int turns = 0, strange = 0;
  std::optional<bool> last;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
  while (std::chrono::steady_clock::now() < end) {
    const std::optional<Pixels> cell =
        reader.read(place.x + 5 * kCellWidth, place.y + 10 * kCellHeight, kCellWidth, kCellHeight);
    ASSERT_TRUE(cell);
    if (*cell != shown && *cell != hidden) {
      ++strange;
    } else {
      const bool now_shown = *cell == shown;
      if (last && *last != now_shown) ++turns;
      last = now_shown;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  EXPECT_EQ(strange, 0);
  EXPECT_GE(turns, 6);
}

}  // namespace
}  // namespace korvanta
