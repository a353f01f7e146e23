/*
 * Walks a parsed ConfigFile twice: first its section lines, then its settings. Each problem
 * becomes one message, and the setting behind it is dropped from the file object, so that later
 * lookups pass over it. A setting is judged by its section first, then its key, then its value,
 * and the first failure ends the matter for it.
 */
#include "frontends/config_check.h"

#include <string_view>

#include "platform/dos/dos_drive_settings.h"

namespace korvanta {
namespace {

constexpr std::string_view kSections =
    "the sections are [drive_a] to [drive_z] (the machine itself is set "
    "with KORVANTA_MACHINE)";
constexpr std::string_view kKeys = "folder, free, format, fault";

// The length test comes first, so section[6] exists when it is read. Names reach this point in
// lower case, so [Drive_C] passes as "drive_c".
bool is_drive_section(std::string_view section) {
  return section.size() == 7 && section.starts_with("drive_") && section[6] >= 'a' && section[6] <= 'z';
}

// The choices of `key` when `value` is not one of them; empty when it is.
std::string bad_value_choices(std::string_view key, const std::string& value) {
  if (key == "free") {
    uint64_t bytes = 0;
    // The parsed result is thrown away here and below; only whether the platform's own parser
    // accepts the text matters.
    return parse_byte_count(value, bytes) ? "" : "a byte count in decimal digits";
  }
  if (key == "format") {
    DiskFormat format{};
    return parse_disk_format(value, format) ? "" : "hard, 360k, 720k, 1200k or 1440k";
  }
  if (key == "fault") {
    DriveFault fault{};
    return parse_drive_fault(value, fault)
               ? ""
               : "not_ready, media_error, write_protected or disk_full, optionally :N, :N-M or :N-; or none";
  }
  return "";  // a folder: any host folder, or none
}

}  // namespace

std::vector<std::string> check_config(ConfigFile& config) {
  std::vector<std::string> lines;
  const std::string& file = config.name();
  auto at_line = [&](int line) { return file + " line " + std::to_string(line) + ": "; };
  for (const auto& section : config.sections()) {
    if (!is_drive_section(section.name)) {
      lines.push_back(at_line(section.line) + "unknown section [" + section.name + "], ignored with its settings; " +
                      std::string(kSections));
    }
  }
  const auto& entries = config.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const ConfigFile::Entry& entry = entries[i];
    if (!is_drive_section(entry.section)) {
      // Said once, at its section line; a setting before any section has none.
      if (entry.section.empty()) {
        lines.push_back(at_line(entry.line) + "'" + entry.key + "' stands before any section, ignored; " +
                        std::string(kSections));
      }
      // drop only marks the entry and removes nothing, so the index i and the reference into
      // entries stay valid.
      config.drop(i);
      continue;
    }
    if (entry.key != "folder" && entry.key != "free" && entry.key != "format" && entry.key != "fault") {
      lines.push_back(at_line(entry.line) + "unknown key '" + entry.key + "' in [" + entry.section +
                      "], ignored; the keys are " + std::string(kKeys));
      config.drop(i);
      continue;
    }
    // An empty value counts as unset, as in the environment.
    if (entry.value.empty()) continue;
    // An empty value never gets here and is not dropped, so it still overrides an earlier setting
    // of the same key.
    const std::string choices = bad_value_choices(entry.key, entry.value);
    if (!choices.empty()) {
      lines.push_back(at_line(entry.line) + "[" + entry.section + "] " + entry.key + " '" + entry.value +
                      "' is not valid, ignored; " + entry.key + " takes " + choices);
      config.drop(i);
    }
  }
  return lines;
}

}  // namespace korvanta
