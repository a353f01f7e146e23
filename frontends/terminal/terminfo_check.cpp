#include "frontends/terminal/terminfo_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/host_files.h"

namespace korvanta {
namespace {

constexpr uint16_t kMagicLegacy = 0432;     // numbers of 16 bits
constexpr uint16_t kMagicExtended = 01036;  // numbers of 32 bits
constexpr size_t kMaxColours = 13;          // "colors" among the standard numbers
constexpr size_t kCursorAddress = 10;       // "cup" among the standard string capabilities
// read_entry stops one byte past this, so a huge file is not read whole.
constexpr size_t kMaxEntryBytes = 1 << 16;

// The caller makes sure that at + 1 lies inside the entry.
uint16_t little_16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Where an entry's parts begin; nothing for a file that is no terminfo entry.
struct EntryLayout {
  bool wide_numbers;
  size_t numbers_at, numbers, strings_at, strings;
};
std::optional<EntryLayout> entry_layout(const std::vector<uint8_t>& entry) {
  if (entry.size() < 12) return std::nullopt;
  const uint16_t magic = little_16(entry, 0);
  if (magic != kMagicLegacy && magic != kMagicExtended) return std::nullopt;
  EntryLayout layout{};
  layout.wide_numbers = magic == kMagicExtended;
  const size_t names = little_16(entry, 2), booleans = little_16(entry, 4);
  layout.numbers = little_16(entry, 6);
  layout.strings = little_16(entry, 8);
  layout.numbers_at = 12 + names + booleans;
  if (layout.numbers_at % 2 == 1) ++layout.numbers_at;  // the numbers start on an even byte
  layout.strings_at = layout.numbers_at + layout.numbers * (layout.wide_numbers ? 4 : 2);
  return layout;
}

// The entry's answer; nothing for a file that is no terminfo entry.
std::optional<bool> entry_has_cursor_address(const std::vector<uint8_t>& entry) {
  const auto layout = entry_layout(entry);
  if (!layout) return std::nullopt;
  if (kCursorAddress >= layout->strings) return false;
  const size_t at = layout->strings_at + kCursorAddress * 2;
  if (at + 2 > entry.size()) return std::nullopt;
  // -1 absent, -2 cancelled: any value with the top bit set.
  return (little_16(entry, at) & 0x8000) == 0;
}

std::optional<int> entry_colour_count(const std::vector<uint8_t>& entry) {
  const auto layout = entry_layout(entry);
  if (!layout) return std::nullopt;
  if (kMaxColours >= layout->numbers) return 0;
  const size_t width = layout->wide_numbers ? 4 : 2;
  const size_t at = layout->numbers_at + kMaxColours * width;
  if (at + width > entry.size()) return std::nullopt;
  uint32_t value = little_16(entry, at);
  if (layout->wide_numbers) value |= uint32_t{little_16(entry, at + 2)} << 16;
  // Absent or cancelled numbers are negative.
  if (value & (layout->wide_numbers ? 0x80000000u : 0x8000u)) return 0;
  return static_cast<int>(value);
}

// A fifo or a device where an entry should be (TERMINFO and ~/.terminfo
// are a person's) is passed over as a missing entry, never waited on.
std::optional<std::vector<uint8_t>> read_entry(const std::string& path) {
  std::string why;
  return read_regular_file(path, kMaxEntryBytes, why);
}

// The folders ncurses searches, in its order.
std::vector<std::string> terminfo_folders(const TerminfoVariables& variables) {
  std::vector<std::string> folders;
  if (const char* own = variables("TERMINFO"); own != nullptr && *own != '\0') folders.emplace_back(own);
  if (const char* home = variables("HOME"); home != nullptr && *home != '\0')
    folders.push_back(std::string(home) + "/.terminfo");
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  if (const char* list = variables("TERMINFO_DIRS"); list != nullptr && *list != '\0') {
    std::string_view rest(list);
    while (true) {
      const size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (folder.empty()) {
        folders.insert(folders.end(), system.begin(), system.end());
      } else {
        folders.emplace_back(folder);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  folders.insert(folders.end(), system.begin(), system.end());
  return folders;
}

// The first entry found for `term` that `answer` can read, in ncurses'
// order; nothing when there is none.
template <typename Answer>
auto ask_entry(std::string_view term, const TerminfoVariables& variables, Answer answer)
    -> decltype(answer(std::vector<uint8_t>{})) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term.front());
  const std::string by_letter = std::string(1, term.front()) + "/" + std::string(term);
  const std::string by_hex = std::string{kHex[first >> 4], kHex[first & 15]} + "/" + std::string(term);
  for (const std::string& folder : terminfo_folders(variables)) {
    for (const std::string& name : {by_letter, by_hex}) {
      if (auto entry = read_entry(folder + "/" + name)) {
        if (auto found = answer(*entry)) return found;
      }
    }
  }
  return std::nullopt;
}

// A name that would lead out of the folders is no terminal's.
bool names_an_entry(std::string_view term) {
  return !term.empty() && term.find('/') == std::string_view::npos && !term.starts_with('.');
}

}  // namespace

bool terminal_has_cursor_addressing(std::string_view term, const TerminfoVariables& variables) {
  if (term.empty() || term == "dumb") return false;
  if (!names_an_entry(term)) return true;
  return ask_entry(term, variables, entry_has_cursor_address).value_or(true);
}

std::optional<int> terminal_colour_count(std::string_view term, const TerminfoVariables& variables) {
  if (!names_an_entry(term)) return std::nullopt;
  return ask_entry(term, variables, entry_colour_count);
}

}  // namespace korvanta
