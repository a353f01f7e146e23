/*
 * Draws the installer's text screen by moving the console's cursor and writing strings there;
 * nothing is read back or remembered about what a place held. The console's cursor and colour are
 * the shared state. Full-screen drawing and the introduction page set their own colours and leave
 * yellow on blue in force, while the single-line writers and the clearing functions take whatever
 * colour the caller left. The frame has to be drawn before any text inside it, because its side
 * rows are written as full lines with blanks between the edges.
 */
#include "installer/installer_screens.h"

#include <string>

#include "installer/installer_texts.h"

namespace korvanta {
namespace {

constexpr int kTitleBoxLastRow = 5;
constexpr int kFramedRows = 23;
constexpr int kFreeSpaceTextColumn = 35;
// Blanks columns 35 to 78 (35 + 44 - 1), so the frame's right edge in column 80 is not touched.
constexpr int kFreeSpaceTextColumns = 44;
constexpr int kTitleGapColumns = 24;
constexpr int kEnterPromptColumn = 2;
constexpr int kEscPromptColumn = 53;

void write_row(Console& console, int row, std::string_view text) { write_at(console, row, 1, text); }

// One edge, 78 fills and one edge give exactly 80 characters, a whole row when written from column
// 1.
std::string line_of(char edge_left, char fill, char edge_right) {
  return edge_left + std::string(kBoxInnerColumns, fill) + edge_right;
}

}  // namespace

// The codes are single bytes of code page 437, one per screen column; the same characters in UTF-8
// would take three bytes each and break the 80-character length.
std::string frame_line(FrameLine line) {
  switch (line) {
    case FrameLine::top:
      return line_of('\xC9', '\xCD', '\xBB');  // ╔ ═ ╗
    case FrameLine::side:
      return line_of('\xBA', ' ', '\xBA');  // ║   ║
    case FrameLine::separator:
      return line_of('\xC7', '\xC4', '\xB6');  // ╟ ─ ╢
    case FrameLine::bottom:
      return line_of('\xC8', '\xCD', '\xBC');  // ╚ ═ ╝
    case FrameLine::junction:
      return line_of('\xCC', '\xCD', '\xB9');  // ╠ ═ ╣
  }
  // Reached only by a value outside the enumerators.
  return {};
}

void write_at(Console& console, int row, int column, std::string_view text) {
  console.text.move_cursor(row, column);
  console.text.write_text(text);
}

void fill_upper_screen(Console& console) {
  console.text.set_colour(kYellow, kBlue);
  for (int row = 1; row <= kFramedRows; ++row) write_row(console, row, std::string(80, ' '));
}

void draw_main_screen(Console& console) {
  console.text.set_colour(kYellow, kBlue);
  // Title box: top, three sides, bottom; work box: top, status side,
  // separator, twelve sides, separator, message side, bottom.
  int row = 1;
  write_row(console, row++, frame_line(FrameLine::top));
  while (row < kTitleBoxLastRow) write_row(console, row++, frame_line(FrameLine::side));
  write_row(console, row++, frame_line(FrameLine::bottom));
  write_row(console, row++, frame_line(FrameLine::top));
  write_row(console, row++, frame_line(FrameLine::side));
  write_row(console, row++, frame_line(FrameLine::separator));
  while (row <= kWorkAreaLastRow) write_row(console, row++, frame_line(FrameLine::side));
  write_row(console, row++, frame_line(FrameLine::separator));
  write_row(console, row++, frame_line(FrameLine::side));
  write_row(console, row, frame_line(FrameLine::bottom));

  // The last column of rows 24 and 25 is written without the screen
  // moving: the wrap stays pending and the next move cancels it.
  console.text.set_colour(kLightGrey, kBlack);
  write_row(console, 24, std::string(80, ' '));
  write_row(console, 25, std::string(80, ' '));

  // The black rows changed the colour, so it is set back before the title texts, which overwrite
  // blanks of side rows 2 to 4.
  console.text.set_colour(kYellow, kBlue);
  write_at(console, 2, 31,
           std::string(texts::kTitle) + std::string(kTitleGapColumns, ' ') + std::string(texts::kYearNotice));
  write_at(console, 3, 26, texts::kSubtitle);
  write_contact_line(console);
}

void write_contact_line(Console& console) { write_at(console, 4, 16, texts::kContactLine); }

void show_introduction_page(Console& console, std::string_view letter) {
  console.text.set_colour(kWhite, kBlue);
  for (int index = 0; index < 12; ++index) {
    const int row = kWorkAreaFirstRow + index;
    write_at(console, row, 2, texts::kIntroductionRows[index]);
    // Index 6 gives row 9 + 6 = 15. The drive letter and the rest of the sentence continue at the
    // cursor, so they must follow their row's text before anything moves it.
    if (row == 15) {
      console.text.write_text(letter);
      console.text.write_text(texts::kIntroductionRow15After);
    } else if (row == 16) {
      console.text.write_text(letter);
      console.text.write_text(texts::kIntroductionRow16After);
    }
  }
  console.text.set_colour(kYellow, kBlue);
  write_at(console, kMessageRow, kEnterPromptColumn, texts::kEnterPrompt);
  write_esc_prompt(console);
}

void write_esc_prompt(Console& console) { write_at(console, kMessageRow, kEscPromptColumn, texts::kEscPrompt); }

void write_valid_drives_hint(Console& console) { write_message(console, texts::kValidDrivesHint); }

void clear_status_row(Installer& installer) { write_at(installer.console, kStatusRow, 2, installer.state.blank_line); }

void clear_free_space_text(Installer& installer) {
  write_at(installer.console, kStatusRow, kFreeSpaceTextColumn, std::string(kFreeSpaceTextColumns, ' '));
}

void clear_work_area(Installer& installer) {
  for (int row = kWorkAreaFirstRow; row <= kWorkAreaLastRow; ++row) {
    write_at(installer.console, row, 2, installer.state.blank_line);
  }
}

void clear_message_row(Installer& installer) {
  write_at(installer.console, kMessageRow, 2, installer.state.blank_line);
}

// Does not blank the row first: a shorter text would leave the tail of a longer one standing
// unless clear_message_row runs before it.
void write_message(Console& console, std::string_view text) { write_at(console, kMessageRow, kMessageColumn, text); }

}  // namespace korvanta
