/*
 * Writes text through the console of a test machine, renders that screen into terminal bytes and
 * feeds them to a virtual terminal, whose cells are then compared with the machine's. A renderer
 * sends only what changed since its last call, so it and its terminal form a pair: the terminal
 * has to get each output, in order, or the two drift apart. The test at the end is about key
 * presses on the size notice and works with times it makes up itself.
 */
#include "frontends/terminal/text_renderer.h"

#include "frontends/terminal/notice_way_out.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "console/text_console.h"
#include "platform/bios/video.h"
#include "platform/cp437.h"
#include "tests/frontends/terminal_vterm.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

using testing::VtermScreen;

constexpr TerminalSize kRoomy{100, 30};  // the screen sits centred in it
// The PC keeps blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps these
// two bits: PC blue, 1, is ANSI 4, and PC 6 (binary 110) is ANSI 3 (011).
constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// Reports every variable as unset, so that the shell running the tests cannot influence the
// console.
std::optional<std::string> no_environment(std::string_view) { return std::nullopt; }

struct RendererFixture : ::testing::Test {
  void SetUp() override {
    machine = make_test_machine();
    console.emplace(*machine, no_environment);
  }

  // Captures the screen afresh and returns only the bytes of this call, so an empty string means
  // that nothing had to be sent.
  std::string render(TextRenderer& renderer) {
    std::string out;
    renderer.render(capture_text_screen(*machine), out);
    return out;
  }

  // Every cell of the machine's screen, as the terminal shows it: the glyph,
  // and either the exact colours or the ANSI colour of the same number.
  void expect_terminal_shows(const VtermScreen& terminal, TerminalSize size, ColourDepth depth) {
    // In a terminal of 100 columns the 80 of the screen leave 20 over, so it starts at column 10.
    const ScreenOrigin origin = screen_origin(size);
    int wrong = 0;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        TextCell cell = read_text_cell(*machine, row, column);
        VTermScreenCell shown = terminal.cell(origin.row + row, origin.column + column);
        // The low four bits of the attribute are the foreground, the next three the background,
        // and the top bit is blinking. 0xCF is colour 15 on 4, blinking.
        const int foreground = cell.attribute & 0x0F;
        const int background = (cell.attribute >> 4) & 0x07;
        bool right = shown.chars[0] == cp437_to_unicode(cell.character) &&
                     (shown.attrs.blink != 0) == ((cell.attribute & 0x80) != 0);
        if (depth == ColourDepth::kTrueColour) {
          right =
              right &&
              same_rgb(terminal.rgb(shown.fg),
                       text_colour_rgb(machine->state().vga, static_cast<uint8_t>(foreground))) &&
              same_rgb(terminal.rgb(shown.bg), text_colour_rgb(machine->state().vga, static_cast<uint8_t>(background)));
        } else if (depth == ColourDepth::k256) {
          // A number of the palette's cube or grey ramp (the same in every
          // terminal, unlike 0-15), close to the exact colour. libvterm's
          // own palette is not xterm's: the number is looked up here.
          auto close = [&](VTermColor shown_colour, int colour) {
            const Rgb exact = text_colour_rgb(machine->state().vga, static_cast<uint8_t>(colour));
            const Rgb seen = palette_colour(shown_colour.indexed.idx);
            // The cube's levels are 0, 95, 135, 175, 215 and 255. The VGA levels 85 and 170 lie 10
            // and 5 away from the nearest, so a tolerance of 10 is just enough.
            return VTERM_COLOR_IS_INDEXED(&shown_colour) && shown_colour.indexed.idx >= 16 &&
                   std::abs(seen.red - exact.red) <= 10 && std::abs(seen.green - exact.green) <= 10 &&
                   std::abs(seen.blue - exact.blue) <= 10;
          };
          right = right && close(shown.fg, foreground) && close(shown.bg, background);
        } else {
          // A bright foreground is the ANSI number plus 8: PC colour 14 becomes kAnsiOfPc[6] + 8 =
          // 11. The background has only three bits and stays within 0-7.
          right = right && VTERM_COLOR_IS_INDEXED(&shown.fg) && VTERM_COLOR_IS_INDEXED(&shown.bg) &&
                  shown.fg.indexed.idx == kAnsiOfPc[foreground & 7] + (foreground >= 8 ? 8 : 0) &&
                  shown.bg.indexed.idx == kAnsiOfPc[background];
        }
        // Reports the first three wrong cells only; a shifted screen would otherwise give up to
        // 2000 failures.
        if (!right && ++wrong <= 3) {
          ADD_FAILURE() << "row " << row + 1 << " column " << column + 1 << ": byte " << int{cell.character}
                        << " attribute " << int{cell.attribute} << " shows U+" << std::hex << uint32_t{shown.chars[0]};
        }
      }
    }
    CursorPosition cursor = cursor_position(*machine);
    EXPECT_EQ(terminal.cursor().row, origin.row + cursor.row);
    EXPECT_EQ(terminal.cursor().col, origin.column + cursor.column);
  }

  // The installer's kind of screen: a blue page, German text, a double frame.
  void write_framed_page() {
    console->set_colour(14, 1);
    console->clear_screen();
    // The literal is split because a hex escape takes in every hex digit after it: written in one
    // piece, \x81 would swallow the f of "fung".
    console->write_text(
        "Pr\x81"
        "fung der Dateien: \x84\x94\x81\x8E\x99\x9A\xE1");  // ü; äöüÄÖÜß
    console->move_cursor(23, 1);
    // One corner, 78 lines and the other corner make 80 characters, the full width of the screen.
    console->write_text("\xC9" + std::string(78, '\xCD') + "\xBB");  // ╔ ═ ╗
    console->move_cursor(24, 1);
    console->write_text("\xBA" + std::string(78, ' ') + "\xBA");  // ║
    console->move_cursor(25, 1);
    console->write_text("\xC8" + std::string(78, '\xCD') + "\xBC");  // ╚ ═ ╝
    console->move_cursor(24, 3);
    console->write_text("\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xC7\xB6\xCC\xB9");  // ┌─┐│└┘├┤╟╢╠╣
  }

  // Blinking text and the pictures of the control codes the console shows.
  void write_glyphs_and_blink() {
    // 31 is colour 15 plus 16 for blinking.
    console->set_colour(31, 4);
    console->move_cursor(12, 30);
    console->write_text("Achtung");
    console->set_colour(10, 0);
    console->move_cursor(14, 1);
    console->write_text(
        "\x01\x02\x03\x04\x05\x06\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x7F\xB0\xB1\xB2\xDB");
  }

  // Every colour pair, then enough lines that rows 1-24 scroll.
  void write_scrolling_colours() {
    console->move_cursor(1, 1);
    for (int line = 0; line < 40; ++line) {
      console->set_colour(line % 16, (line / 2) % 8);
      console->write_text("Zeile " + std::to_string(line) + std::string(static_cast<size_t>(line % 30), '\xFE'));
      console->write_newline();
    }
  }

  std::unique_ptr<Machine> machine;
  std::optional<TextConsole> console;
};

TEST_F(RendererFixture, TheTerminalShowsEachScreenInItsExactColours) {
  // The order matters: the second and third screens are written over what the one before left, so
  // the renderer has to get differences right and not just a first full drawing.
  const std::pair<const char*, void (RendererFixture::*)()> kScreens[] = {
      {"framed page", &RendererFixture::write_framed_page},
      {"glyphs and blink", &RendererFixture::write_glyphs_and_blink},
      {"scrolled colours", &RendererFixture::write_scrolling_colours},
  };
  for (ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::kAnsi16}) {
    VtermScreen terminal(kRoomy.rows, kRoomy.columns);
    TextRenderer renderer(depth, true);
    renderer.set_terminal_size(kRoomy);
    // The machine outlives the loop over the depths, so the scrolled colours of the last round
    // must be wiped first.
    console->set_colour(7, 0);
    console->clear_screen();
    for (const auto& [name, write] : kScreens) {
      SCOPED_TRACE(std::string(name) + (depth == ColourDepth::kTrueColour ? ", true colour"
                                        : depth == ColourDepth::k256      ? ", 256 colours"
                                                                          : ", 16 colours"));
      (this->*write)();
      terminal.feed(render(renderer));
      expect_terminal_shows(terminal, kRoomy, depth);
      EXPECT_TRUE(terminal.cursor_visible());
    }
  }
}

TEST_F(RendererFixture, ACursorShapeThatSwitchesTheCursorOffHidesIt) {
  struct Case {
    uint16_t shape;
    bool visible;
  };
  // The high byte is the cursor's first line, the low byte its last. Bit 0x20 of the high byte
  // switches it off, as in 0x2607, and so does a first line below the last, as in 0x0706. A last
  // line beyond the character, as in 0x000F, leaves it visible.
  constexpr Case kCases[] = {{0x0607, true}, {0x2000, false}, {0x2607, false}, {0x0706, false}, {0x000F, true}};
  VtermScreen terminal(kTextRows, kTextColumns);
  TextRenderer renderer(ColourDepth::kTrueColour, true);
  renderer.set_terminal_size({});
  // Only the shape changes between the cases, never a cell, so the renderer must also notice a
  // change of the cursor alone.
  for (const Case& item : kCases) {
    set_cursor_shape(*machine, item.shape);
    terminal.feed(render(renderer));
    EXPECT_EQ(terminal.cursor_visible(), item.visible) << std::hex << item.shape;
  }
}

TEST_F(RendererFixture, AOneCellChangeSendsFarFewerBytesThanAFullRedraw) {
  VtermScreen terminal(kRoomy.rows, kRoomy.columns);
  TextRenderer renderer(ColourDepth::kTrueColour, true);
  renderer.set_terminal_size(kRoomy);
  write_framed_page();
  const std::string full = render(renderer);
  terminal.feed(full);
  EXPECT_EQ(render(renderer), "") << "nothing changed, nothing is sent";

  console->move_cursor(10, 40);
  console->set_colour(15, 2);
  console->write_text("X");
  const std::string one_cell = render(renderer);
  terminal.feed(one_cell);
  expect_terminal_shows(terminal, kRoomy, ColourDepth::kTrueColour);
  // The first rendering drew the whole screen and serves as the measure; the change must stay
  // below a tenth of it.
  EXPECT_LT(one_cell.size() * 10, full.size())
      << one_cell.size() << " bytes for one cell, " << full.size() << " for all";
}

TEST_F(RendererFixture, ATooSmallTerminalShowsANoticeUntilItGrows) {
  constexpr TerminalSize kSmall{60, 20};
  VtermScreen terminal(kSmall.rows, kSmall.columns);
  TextRenderer renderer(ColourDepth::kTrueColour, true);
  renderer.set_terminal_size(kSmall);
  write_framed_page();
  terminal.feed(render(renderer));
  // The wording is left open; the notice only has to name the size that is needed.
  bool notice = false;
  for (int row = 0; row < kSmall.rows; ++row)
    notice = notice || terminal.row_text(row).find("80x25") != std::string::npos;
  EXPECT_TRUE(notice);
  EXPECT_FALSE(terminal.cursor_visible());

  // The terminal and the renderer must learn of the new size together. The machine's screen has
  // not changed since the notice, yet all of it has to be drawn now.
  terminal.resize(kRoomy.rows, kRoomy.columns);
  renderer.set_terminal_size(kRoomy);
  terminal.feed(render(renderer));
  expect_terminal_shows(terminal, kRoomy, ColourDepth::kTrueColour);
  // The rows above the centred screen belong to no cell of the machine, so remains of the notice
  // would stay there unless the renderer clears them.
  for (int row = 0; row < screen_origin(kRoomy).row; ++row) {
    EXPECT_EQ(terminal.row_text(row), std::string(static_cast<size_t>(kRoomy.columns), ' ')) << "row " << row;
  }
}

// Three presses within a second, counted from the first of the three.
TEST(NoticeWayOut, TheThirdPressWithinASecondIsTheWayOut) {
  struct Press {
    int at_ms;
    bool out;
  };
  constexpr Press kPresses[] = {{0, false},     // one
                                {400, false},   // two
                                {1500, false},  // the first of three lies 1500 ms back
                                {2000, false},  // 400: 1600 ms back
                                {2600, false},  // 1500: 1100 ms back
                                {2900, true}};  // 2000, 2600, 2900
  // One object sees all six presses, since a refused press still counts towards a later three:
  // 2000 and 2600 are refused themselves and then complete the way out with 2900.
  NoticeWayOut way_out;
  // The clock is read once and the offsets are added to it, so the test neither waits nor depends
  // on the speed of the machine.
  const auto start = std::chrono::steady_clock::now();
  for (const Press& press : kPresses) {
    EXPECT_EQ(way_out.press(start + std::chrono::milliseconds(press.at_ms)), press.out) << press.at_ms << " ms";
  }
}

}  // namespace
}  // namespace korvanta
