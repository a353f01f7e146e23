#include "tools/command/line_editor.h"

namespace korvanta {
namespace {

constexpr char kBackspace = 0x08;
constexpr char kCarriageReturn = 0x0D;
constexpr char kEscape = 0x1B;
constexpr char kCtrlC = 0x03;

// Waits for the next key; an empty poll has already let time pass.
std::string next_key(KeyInput& keys) {
  for (;;) {
    std::string key = keys.read_key();
    if (!key.empty()) return key;
  }
}

}  // namespace

std::string read_command_line(KeyInput& keys, CommandOutput& screen) {
  std::string line;
  for (;;) {
    const std::string key = next_key(keys);
    if (key.size() != 1) continue;  // no character: a function or cursor key
    const char c = key[0];
    if (c == kCarriageReturn) {
      screen.write("\r\n");
      return line;
    }
    if (c == kCtrlC) {
      screen.write("^C\r\n");
      return {};
    }
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        screen.write("\b \b");
      }
      continue;
    }
    if (c == kEscape) {
      // DOS marks the abandoned line with a backslash and starts afresh below.
      screen.write("\\\r\n");
      line.clear();
      continue;
    }
    if (line.size() >= kLineMostChars) continue;
    line += c;
    screen.write(key);
  }
}

}  // namespace korvanta
