// DIR, in the layout of a German DOS: the volume line (with a disk image's
// label) and the folder line, one row per entry (name, extension, size or
// <DIR>, date DD.MM.YY, time HH:MM), the count with the bytes, and the free
// space.
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_space.h"
#include "platform/pc_constants.h"
#include "tools/command/command_line.h"
#include "tools/command/dos_messages.h"
#include "tools/command/folder_commands.h"
#include "tools/command/messages.h"

namespace korvanta {
namespace {

constexpr int kWideColumns = 5;
// Five cells fill 80 columns. The longest 8.3 name in brackets takes 14, so two blanks still part
// it from its neighbour.
constexpr int kWideCellChars = 16;
// Rows that fit under the header before /P waits: the screen less the
// prompt line at the bottom.
constexpr int kRowsPerPage = kTextRows - 2;

std::string right_aligned(uint64_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string two_digits(unsigned value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string padded(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// A name without a dot leaves `dot` at npos, so substr takes all of it and the extension stays
// blank.
std::string entry_row(const DosDirEntry& entry) {
  const size_t dot = entry.name.find('.');
  const std::string_view name = std::string_view(entry.name).substr(0, dot);
  const std::string_view extension =
      dot == std::string::npos ? std::string_view{} : std::string_view(entry.name).substr(dot + 1);
  std::string row = padded(name, 8) + " " + padded(extension, 3) + " ";
  row += entry.info.is_folder ? std::string("<DIR>    ") : right_aligned(entry.info.size_bytes, 9);
  const unsigned date = entry.info.dos_date;
  const unsigned time = entry.info.dos_time;
  // The date packs the day in bits 0-4, the month in bits 5-8 and the years since 1980 above them:
  // 6833 gives 17.05.93. The remainder by 100 makes 2000 print as 00.
  row += " " + two_digits(date & 31) + "." + two_digits(date >> 5 & 15) + "." + two_digits((1980 + (date >> 9)) % 100);
  // Hours are bits 11-15 and minutes bits 5-10: 29632 gives 14:30. The seconds below them are
  // dropped.
  row += "  " + two_digits(time >> 11) + ":" + two_digits(time >> 5 & 63);
  return row;
}

std::string wide_cell(const DosDirEntry& entry) {
  return padded(entry.info.is_folder ? "[" + entry.name + "]" : entry.name, kWideCellChars);
}

// The search pattern DIR lists: a folder's "*.*", a bare name's ".*".
std::string pattern_of(DosState& dos, std::string_view path) {
  if (path.empty()) return "*.*";
  const char last = path.back();
  if (last == '\\' || last == '/' || last == ':') return std::string(path) + "*.*";
  DosFileInfo info;
  if (!has_wildcard(path) && dos_file_info(dos, path, info) == dos_code::kOk && info.is_folder) {
    return std::string(path) + "\\*.*";
  }
  // Without a separator find_last_of gives npos, and adding 1 wraps it to 0. Searching from the
  // last name on keeps a dot in a folder's name from counting: A.B\README becomes A.B\README.*,
  // and * becomes *.*.
  const size_t name_start = path.find_last_of("\\/:") + 1;
  if (path.find('.', name_start) == std::string_view::npos) return std::string(path) + ".*";
  return std::string(path);
}

}  // namespace

// Parsing comes before listing because the heading needs the drive and folder in `parts`. A bad
// drive or a critical error ends the command before anything is reported; other failures, like an
// empty listing, still get the heading in `report`, with the message on `screen`.
CommandStatus run_dir(DosState& dos, std::string_view path, const DirOptions& options, CommandOutput& report,
                      CommandOutput& screen) {
  const std::string pattern = pattern_of(dos, path);
  DosPathParts parts;
  uint16_t code = parse_dos_path(dos, pattern, parts, true);
  std::vector<DosDirEntry> entries;
  if (code == dos_code::kOk) code = dos_list_folder(dos, pattern, entries);
  if (code == dos_code::kInvalidDrive || code == dos_code::kFailOnCritical) return report_failure(dos, code, screen);
  // Drops the pattern, so that the directory line names just the folder.
  parts.leaf.clear();
  const char drive_letter = static_cast<char>('A' + parts.drive);
  report.line("");
  const std::string label = dos_volume_label(dos, parts.drive);
  report.line(std::string(message::kVolumeWithoutLabel) + drive_letter +
              (label.empty() ? std::string(message::kHasNoLabel) : std::string(message::kHasLabel) + label));
  report.line(std::string(message::kDirectoryOf) + dos_path_text(parts));
  report.line("");
  if (code != dos_code::kOk || entries.empty()) {
    screen.line(message::kFileNotFound);
    return CommandStatus::failure();
  }

  // The four heading lines above already stand on the first page.
  int rows = 4;
  auto next_row = [&](std::string_view text) {
    report.line(text);
    // A row is counted only when a pause is asked for and a key can be awaited; without
    // wait_for_key the listing runs through.
    if (options.pause && options.wait_for_key && ++rows >= kRowsPerPage) {
      report.write(message::kPressAnyKey);
      options.wait_for_key();
      report.line("");
      rows = 0;
    }
  };
  uint64_t total_bytes = 0;
  int files = 0;
  std::string wide_row;
  int wide_cells = 0;
  for (const auto& entry : entries) {
    if (!entry.info.is_folder) {
      ++files;
      total_bytes += entry.info.size_bytes;
    }
    if (!options.wide) {
      next_row(entry_row(entry));
      continue;
    }
    wide_row += wide_cell(entry);
    if (++wide_cells == kWideColumns) {
      // Drops the last cell's padding, so a row of five is at most 78 characters, not 80.
      next_row(wide_row.substr(0, wide_row.find_last_not_of(' ') + 1));
      wide_row.clear();
      wide_cells = 0;
    }
  }
  if (!wide_row.empty()) next_row(wide_row.substr(0, wide_row.find_last_not_of(' ') + 1));

  report.line(right_aligned(static_cast<uint64_t>(files), 9) + std::string(message::kFilesSuffix) +
              right_aligned(total_bytes, 12) + std::string(message::kBytesSuffix));
  // parts.drive counts from 0 for A, while this call counts from 1, as DOS does with 0 for the
  // default drive.
  const FreeSpaceReply space = dos_free_space(dos, static_cast<uint8_t>(parts.drive + 1));
  // DOS answers 0xFFFF for an invalid drive; the free-space line is then left out and the command
  // still succeeds.
  if (space.sectors_per_cluster != 0xFFFF) {
    const uint64_t free_bytes = uint64_t{space.sectors_per_cluster} * space.free_clusters * space.bytes_per_sector;
    report.line(right_aligned(free_bytes, 31) + std::string(message::kBytesFreeSuffix));
  }
  return CommandStatus::success();
}

}  // namespace korvanta
