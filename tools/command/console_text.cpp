/*
 * Gathers keys into one string in a loop that only Ctrl-Z and Ctrl-C leave, echoing each accepted
 * key.
 */
#include "tools/command/console_text.h"

namespace korvanta {
namespace {

constexpr char kBackspace = 0x08;
constexpr char kCarriageReturn = 0x0D;
constexpr char kCtrlC = 0x03;
constexpr char kCtrlZ = 0x1A;

}  // namespace

std::optional<std::string> read_console_text(KeyInput& keys, CommandOutput& screen) {
  std::string text;
  size_t line_start = 0;
  for (;;) {
    const std::string key = keys.read_key();
    if (key.size() != 1) continue;  // none yet, or a key without a character
    const char c = key[0];
    if (c == kCtrlZ) {
      screen.write("^Z\r\n");
      return text;
    }
    if (c == kCtrlC) {
      screen.write("^C\r\n");
      return std::nullopt;
    }
    if (c == kCarriageReturn) {
      text += "\r\n";
      line_start = text.size();
      screen.write("\r\n");
      continue;
    }
    if (c == kBackspace) {
      // Earlier lines are out of reach: after AB and Enter line_start is 4, so with C typed one
      // Backspace removes it and the next does nothing.
      if (text.size() > line_start) {
        text.pop_back();
        screen.write("\b \b");
      }
      continue;
    }
    text += c;
    screen.write(key);
  }
}

}  // namespace korvanta
