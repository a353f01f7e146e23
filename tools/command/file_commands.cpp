#include "tools/command/file_commands.h"

#include <array>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_rename.h"
#include "tools/command/command_line.h"
#include "tools/command/dos_messages.h"
#include "tools/command/line_editor.h"
#include "tools/command/messages.h"

namespace korvanta {
namespace {

constexpr size_t kBaseChars = 8;
constexpr size_t kNameChars = 11;  // name and extension, without the dot

// The pattern a DEL or REN argument stands for; a folder means its files.
std::string pattern_of(DosState& dos, std::string_view path) {
  if (ends_in_folder_mark(path)) return std::string(path) + "*.*";
  DosFileInfo info;
  if (!has_wildcard(path) && dos_file_info(dos, path, info) == dos_code::kOk && info.is_folder) {
    return std::string(path) + "\\*.*";
  }
  return std::string(path);
}

// True when `pattern` takes every name of a folder ("*.*", "????????.???"):
// it matches two names that differ at every place of the 8.3 form.
bool takes_every_name(std::string_view pattern) {
  return dos_name_matches(pattern, "AAAAAAAA.AAA") && dos_name_matches(pattern, "B");
}

// The files (not folders) in the folder of `pattern` that it matches.
uint16_t matching_files(DosState& dos, const std::string& pattern, std::vector<std::string>& names) {
  std::vector<DosDirEntry> entries;
  const uint16_t code = dos_list_folder(dos, pattern, entries);
  for (const auto& entry : entries) {
    if (!entry.info.is_folder) names.push_back(entry.name);
  }
  return code;
}

// Asks until a line begins with J or N; true for J.
bool sure_to_delete_all(KeyInput& keys, CommandOutput& screen) {
  screen.line(message::kAllFilesDeleted);
  for (;;) {
    screen.write(message::kAreYouSure);
    const std::string answer = read_command_line(keys, screen);
    const size_t first = answer.find_first_not_of(" \t");
    const char letter = first == std::string::npos ? 0 : to_upper_ascii(answer[first]);
    if (letter == 'J' || letter == 'N') return letter == 'J';
  }
}

// A name in its 11-place form, blanks where its parts are short.
std::array<char, kNameChars> places_of(std::string_view name) {
  std::array<char, kNameChars> places;
  places.fill(' ');
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  const auto fill = [&places](std::string_view part, size_t start, size_t width) {
    for (size_t i = 0; i < width && i < part.size(); ++i) {
      if (part[i] == '*') {
        for (size_t j = i; j < width; ++j) places[start + j] = '?';
        return;
      }
      places[start + i] = part[i];
    }
  };
  fill(base, 0, kBaseChars);
  fill(extension, kBaseChars, kNameChars - kBaseChars);
  return places;
}

// The name REN gives `name` for the new name `pattern` (both 8.3, upper
// case): the pattern's own characters, and the name's where it has '?'.
std::string renamed(std::string_view pattern, std::string_view name) {
  const std::array<char, kNameChars> wanted = places_of(pattern);
  const std::array<char, kNameChars> old = places_of(name);
  std::string base;
  std::string extension;
  for (size_t i = 0; i < kNameChars; ++i) {
    const char c = wanted[i] == '?' ? old[i] : wanted[i];
    (i < kBaseChars ? base : extension) += c;
  }
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? base : base + "." + extension;
}

// A device error or a drive that is not there is said as such; the rest as
// REN's one message.
CommandStatus rename_failed(const DosState& dos, uint16_t code, CommandOutput& screen) {
  if (code == dos_code::kFailOnCritical || code == dos_code::kInvalidDrive) return report_failure(dos, code, screen);
  screen.line(message::kDuplicateOrNotFound);
  return CommandStatus::of_dos_code(dos, code);
}

}  // namespace

CommandStatus run_delete(DosState& dos, std::string_view path, KeyInput& keys, CommandOutput& screen) {
  const std::string pattern = pattern_of(dos, path);
  if (!has_wildcard(pattern)) {
    const uint16_t code = dos_delete_file(dos, pattern);
    return code == dos_code::kOk ? CommandStatus::success() : report_not_found(dos, code, path, screen);
  }
  DosPathParts parts;
  if (uint16_t code = parse_dos_path(dos, pattern, parts, true); code != dos_code::kOk) {
    return report_not_found(dos, code, path, screen);
  }
  if (takes_every_name(parts.leaf) && !sure_to_delete_all(keys, screen)) return CommandStatus::success();
  std::vector<std::string> names;
  const uint16_t code = matching_files(dos, pattern, names);
  if (code != dos_code::kOk || names.empty()) {
    return report_not_found(dos, code == dos_code::kOk ? dos_code::kFileNotFound : code, path, screen);
  }
  const std::string_view prefix = folder_prefix(pattern);
  CommandStatus status = CommandStatus::success();
  for (const auto& name : names) {
    const uint16_t deleted = dos_delete_file(dos, std::string(prefix) + name);
    if (deleted == dos_code::kOk || deleted == dos_code::kFileNotFound) continue;  // gone meanwhile
    // A device error holds for every file of the drive: said once.
    if (deleted == dos_code::kFailOnCritical) return report_failure(dos, deleted, screen);
    screen.line(dos_failure_message(dos, deleted) + std::string(message::kNameSeparator) + name);
    status = CommandStatus::of_dos_code(dos, deleted);
  }
  return status;
}

CommandStatus run_rename(DosState& dos, std::string_view path, std::string_view name, CommandOutput& screen) {
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    screen.line(std::string(message::kInvalidParameter) + std::string(name));
    return CommandStatus::failure();
  }
  std::string wanted;
  if (!normalize_dos_name(name, wanted, true)) return rename_failed(dos, dos_code::kFileNotFound, screen);
  const std::string_view prefix = folder_prefix(path);
  std::vector<std::string> names;
  if (has_wildcard(path)) {
    if (uint16_t code = matching_files(dos, std::string(path), names); code != dos_code::kOk) {
      return rename_failed(dos, code, screen);
    }
  } else {
    DosPathParts parts;
    if (uint16_t code = parse_dos_path(dos, path, parts); code != dos_code::kOk)
      return rename_failed(dos, code, screen);
    names.push_back(parts.leaf);
  }
  if (names.empty()) return rename_failed(dos, dos_code::kFileNotFound, screen);
  for (const auto& old_name : names) {
    const std::string new_name = renamed(wanted, old_name);
    std::string checked;
    if (!normalize_dos_name(new_name, checked)) return rename_failed(dos, dos_code::kFileNotFound, screen);
    const uint16_t code = dos_rename_file(dos, std::string(prefix) + old_name, std::string(prefix) + checked);
    if (code != dos_code::kOk) return rename_failed(dos, code, screen);
  }
  return CommandStatus::success();
}

}  // namespace korvanta
