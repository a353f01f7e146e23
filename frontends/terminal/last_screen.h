// The text screen a session leaves standing, printed on the terminal's
// normal screen after the session, fitted to a terminal narrower than 80
// columns: its lines cut to the width, so that no frame line wraps into
// the next, or, on a terminal too narrow to show a useful part of it, one
// line that says why it is left out.
#pragma once

#include <string>
#include <string_view>

namespace korvanta {

// Below this width the last screen is left out rather than cut.
inline constexpr int kLastScreenMinColumns = 40;

// `screen` is UTF-8 lines ended by "\r\n" but the last (as last_screen_text
// gives it); each character takes one column.
std::string fit_last_screen(std::string_view screen, int columns);

}  // namespace korvanta
