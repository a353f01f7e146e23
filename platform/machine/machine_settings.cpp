/*
 * Turns a comma-separated list of key=value items into changes to a MachineSettings.
 * apply_machine_overrides cuts the text into items, apply_one picks the parser for the key, and
 * the parser writes its field only once it accepts the text. The first bad item ends the run with
 * an error line built from shown_value and choices_for; items before it stay applied. Matching is
 * exact, so case and spaces count.
 */
#include "platform/machine/machine_settings.h"

#include <charconv>

namespace korvanta {
namespace {

bool parse_bool(std::string_view value, bool& out) {
  if (value == "yes" || value == "on" || value == "true" || value == "1") {
    out = true;
    return true;
  }
  if (value == "no" || value == "off" || value == "false" || value == "0") {
    out = false;
    return true;
  }
  return false;
}

template <typename Int>
bool parse_int(std::string_view value, Int& out, long long lowest, long long highest) {
  // Parsed wide and range-checked before the cast: 256 floppies narrowed to uint8_t first would
  // become 0 and pass the 0 to 4 check.
  long long parsed = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  // from_chars stops at the first character that is no digit, so the end test is what rejects
  // "640k"; an empty value fails through the error code.
  if (error != std::errc{} || end != value.data() + value.size()) return false;
  if (parsed < lowest || parsed > highest) return false;
  out = static_cast<Int>(parsed);
  return true;
}

bool parse_adapter(std::string_view value, Adapter& out) {
  struct Name {
    std::string_view text;
    Adapter adapter;
  };
  static constexpr Name kNames[] = {{"vga", Adapter::vga},
                                    {"ega", Adapter::ega},
                                    {"cga", Adapter::cga},
                                    {"hercules", Adapter::hercules},
                                    {"mda", Adapter::mda}};
  for (const auto& name : kNames) {
    if (name.text == value) {
      out = name.adapter;
      return true;
    }
  }
  return false;
}

bool parse_dos_version(std::string_view value, MachineSettings& settings) {
  auto dot = value.find('.');
  std::string_view major = value.substr(0, dot);
  // The minor is a whole number, not a decimal fraction: "3.3" gives minor 3 and "3.30" gives 30.
  // A bare "5" means 5.0, while "5." fails on its empty minor.
  std::string_view minor = dot == std::string_view::npos ? std::string_view{"0"} : value.substr(dot + 1);
  return parse_int(major, settings.dos_major, 1, 9) && parse_int(minor, settings.dos_minor, 0, 99);
}

// "none" leaves COMSPEC out of DOS's environment; "default" names the
// platform's interpreter.
bool parse_comspec(std::string_view value, bool& out) {
  if (value != "none" && value != "default") return false;
  out = value == "default";
  return true;
}

struct KeyChoices {
  std::string_view key;
  std::string_view values;
};
// Text for error lines only. The limits and words are enforced in apply_one and its parsers, so a
// new key or range has to be changed in both places.
constexpr KeyChoices kKeyChoices[] = {
    {"adapter", "vga, ega, cga, hercules or mda"},
    {"mouse", "yes or no"},
    {"floppies", "0 to 4"},
    {"coprocessor", "yes or no"},
    {"dos", "MAJOR[.MINOR], 1 to 9 and 0 to 99"},
    {"memory", "16 to 640 (KiB)"},
    {"comspec", "default or none"},
};

// What the line says for a bad item: the valid values of a known key, all
// keys with their values for an unknown one.
std::string choices_for(std::string_view key) {
  for (const auto& choice : kKeyChoices) {
    if (choice.key == key) return std::string(key) + " takes " + std::string(choice.values);
  }
  std::string all = "the keys are ";
  for (const auto& choice : kKeyChoices) {
    if (&choice != &kKeyChoices[0]) all += "; ";
    all += std::string(choice.key) + "=" + std::string(choice.values);
  }
  return all;
}

// False means either an unknown key or a refused value; choices_for tells the two apart by looking
// the key up again.
bool apply_one(std::string_view key, std::string_view value, MachineSettings& settings) {
  if (key == "adapter") return parse_adapter(value, settings.adapter);
  if (key == "mouse") return parse_bool(value, settings.mouse_driver);
  if (key == "floppies") return parse_int(value, settings.floppy_drives, 0, 4);
  if (key == "coprocessor") return parse_bool(value, settings.coprocessor);
  if (key == "dos") return parse_dos_version(value, settings);
  if (key == "memory") return parse_int(value, settings.memory_kb, 16, 640);
  if (key == "comspec") return parse_comspec(value, settings.comspec);
  return false;
}

}  // namespace

std::string shown_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (size_t at = 0; at < value.size() && at < kShownValueChars; ++at) {
    // Unsigned, so that a byte from 0x80 up doesn't turn negative and index kHex out of bounds:
    // 0xE1 gives digits 14 and 1, shown as \xE1.
    const auto byte = static_cast<unsigned char>(value[at]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += static_cast<char>(byte);
    } else {
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
  }
  if (value.size() > kShownValueChars) shown += "... (" + std::to_string(value.size()) + " bytes)";
  return shown;
}

std::string apply_machine_overrides(std::string_view text, MachineSettings& settings) {
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Lets doubled, leading and trailing commas pass, as in "mouse=no,,dos=5,".
    if (item.empty()) continue;
    auto equals = item.find('=');
    const std::string_view key = item.substr(0, equals);
    // The npos test must come first: npos + 1 wraps to 0, which would pass the whole item as the
    // value.
    if (equals == std::string_view::npos || !apply_one(key, item.substr(equals + 1), settings)) {
      return "bad machine setting '" + shown_value(item) + "' (" + choices_for(key) + ")";
    }
  }
  return {};
}

bool adapter_has_vga_graphics(Adapter adapter) { return adapter == Adapter::vga; }

bool adapter_is_monochrome(Adapter adapter) { return adapter == Adapter::hercules || adapter == Adapter::mda; }

}  // namespace korvanta
