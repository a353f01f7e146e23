#include "frontends/headless/key_names.h"

#include <charconv>

#include "platform/ascii_case.h"
#include "platform/bios/scan_codes.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// Key names match without regard to case, as tmux's do.
bool same_name(std::string_view a, std::string_view b) { return equal_ignoring_ascii_case(a, b); }

bool has_prefix(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() && same_name(name.substr(0, prefix.size()), prefix);
}

struct NamedKey {
  std::string_view name;
  KeyStroke stroke;
};

// Keys with a character code give it; the cursor block gives character 0
// and its scan code, as the BIOS reports it to a program.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {13, kScanEnter}},  {"Escape", {27, kScanEscape}},    {"Tab", {9, kScanTab}},
    {"Space", {' ', kScanSpace}}, {"BSpace", {8, kScanBackspace}},  {"Up", {0, kScanUp}},
    {"Down", {0, kScanDown}},     {"Left", {0, kScanLeft}},         {"Right", {0, kScanRight}},
    {"Home", {0, kScanHome}},     {"End", {0, kScanEnd}},           {"PageUp", {0, kScanPageUp}},
    {"PPage", {0, kScanPageUp}},  {"PageDown", {0, kScanPageDown}}, {"NPage", {0, kScanPageDown}},
    {"Insert", {0, kScanInsert}}, {"IC", {0, kScanInsert}},         {"Delete", {0, kScanDelete}},
    {"DC", {0, kScanDelete}},
};

std::optional<ScriptKey> function_key(std::string_view digits) {
  int number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || digits[0] == '0' || error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  auto stroke = function_keystroke(number);
  if (!stroke) return std::nullopt;
  return ScriptKey{*stroke, 0, 0};
}

std::optional<ScriptKey> ctrl_key(std::string_view rest) {
  // Ctrl-Break stores the word 0000h and calls the break vector at once.
  if (same_name(rest, "Break")) return ScriptKey{KeyStroke{0, kScanCtrlBreak}, kShiftCtrl, kVectorCtrlBreak};
  if (rest.size() != 1) return std::nullopt;
  auto stroke = ctrl_keystroke(rest[0]);
  if (!stroke) return std::nullopt;
  // Ctrl-C is the DOS break character: stored like any Ctrl key, and the
  // running program's Ctrl-C vector gets its say.
  uint8_t vector = stroke->character == 3 ? kVectorCtrlC : 0;
  return ScriptKey{*stroke, kShiftCtrl, vector};
}

std::optional<ScriptKey> alt_key(std::string_view rest) {
  if (rest.size() != 1) return std::nullopt;
  auto stroke = alt_keystroke(rest[0]);
  if (!stroke) return std::nullopt;
  return ScriptKey{*stroke, kShiftAlt, 0};
}

}  // namespace

std::optional<ScriptKey> parse_key_name(std::string_view name) {
  if (name.size() == 1) {
    auto stroke = keystroke_for_character(name[0]);
    // Only printable characters stand for themselves; control codes have names.
    if (!stroke || name[0] < ' ' || name[0] > '~') return std::nullopt;
    return ScriptKey{*stroke, 0, 0};
  }
  for (const auto& key : kNamedKeys) {
    if (same_name(key.name, name)) return ScriptKey{key.stroke, 0, 0};
  }
  if (has_prefix(name, "F")) return function_key(name.substr(1));
  if (has_prefix(name, "C-")) return ctrl_key(name.substr(2));
  if (has_prefix(name, "M-")) return alt_key(name.substr(2));
  return std::nullopt;
}

std::optional<std::vector<ScriptKey>> parse_key_word(std::string_view word) {
  if (auto key = parse_key_name(word)) return std::vector<ScriptKey>{*key};
  std::vector<ScriptKey> keys;
  for (char character : word) {
    auto key = parse_key_name(std::string_view(&character, 1));
    if (!key) return std::nullopt;
    keys.push_back(*key);
  }
  if (keys.empty()) return std::nullopt;
  return keys;
}

}  // namespace korvanta
