#include "frontends/terminal/last_screen.h"

#include "frontends/screen/text_screen.h"

namespace korvanta {
namespace {

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The first `columns` characters of one UTF-8 line.
std::string_view first_columns(std::string_view line, int columns) {
  int counted = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    if (continues_character(line[at])) continue;
    if (counted == columns) return line.substr(0, at);
    ++counted;
  }
  return line;
}

}  // namespace

std::string fit_last_screen(std::string_view screen, int columns) {
  if (screen.empty() || columns >= kTextColumns) return std::string(screen);
  if (columns < kLastScreenMinColumns) {
    // Short, so that it fits the narrow terminal it is written to.
    return "(last screen left out: " + std::to_string(columns) + " columns)\r\n";
  }
  std::string fitted;
  while (true) {
    const size_t end = screen.find("\r\n");
    fitted += first_columns(screen.substr(0, end), columns);
    if (end == std::string_view::npos) break;
    fitted += "\r\n";
    screen.remove_prefix(end + 2);
  }
  return fitted;
}

}  // namespace korvanta
