// The installer's main screen and the fixed places it writes into: the
// title box (rows 1-5), the work box with its status row (7), work area
// (9-20) and message row (22), the two black rows below; the introduction
// page, the prompts, and the operations that blank parts of the screen.
#pragma once

#include <string_view>

#include "installer/installer.h"
#include "platform/text_colours.h"

namespace korvanta {

inline constexpr int kStatusRow = 7;
inline constexpr int kWorkAreaFirstRow = 9;
inline constexpr int kWorkAreaLastRow = 20;
inline constexpr int kMessageRow = 22;
inline constexpr int kMessageColumn = 3;
inline constexpr int kBoxInnerColumns = 78;

// `text` at `row`, `column` in the colours in force.
void write_at(Console& console, int row, int column, std::string_view text);

// Rows 1-23 filled with blanks in yellow on blue: the start-up's screen
// before the main screen is first drawn.
void fill_upper_screen(Console& console);
// The frames, rows 24 and 25 blank in light grey on black, and the title
// box's texts; yellow on blue in force afterwards.
void draw_main_screen(Console& console);
void write_contact_line(Console& console);

// The twelve rows of the introduction page for target drive `letter`, the
// ENTER prompt and the ESC prompt.
void show_introduction_page(Console& console, std::string_view letter);
void write_esc_prompt(Console& console);
void write_valid_drives_hint(Console& console);

// The clear operations write the blank line (78 blanks) from column 2, so
// the frame's edges survive.
void clear_status_row(Installer& installer);
void clear_free_space_text(Installer& installer);
void clear_work_area(Installer& installer);
void clear_message_row(Installer& installer);

// A message on the message row at column 3, in the colours in force.
void write_message(Console& console, std::string_view text);

// Frame lines of 80 characters: an edge, 78 fills, an edge.
enum class FrameLine { top, side, separator, bottom, junction };
std::string frame_line(FrameLine line);

}  // namespace korvanta
