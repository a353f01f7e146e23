#include "frontends/terminal/terminfo_check.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_files.h"

namespace korvanta {
namespace {

constexpr uint16_t kMagicLegacy = 0432;    // numbers of 16 bits
constexpr uint16_t kMagicExtended = 01036; // numbers of 32 bits
constexpr size_t kCursorAddress = 10;      // "cup" among the standard string capabilities
constexpr size_t kMaxEntryBytes = 1 << 16;

uint16_t little_16(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The entry's answer; nothing for a file that is no terminfo entry.
std::optional<bool> entry_has_cursor_address(const std::vector<uint8_t>& entry) {
  if (entry.size() < 12) return std::nullopt;
  const uint16_t magic = little_16(entry, 0);
  if (magic != kMagicLegacy && magic != kMagicExtended) return std::nullopt;
  const size_t names = little_16(entry, 2), booleans = little_16(entry, 4), numbers = little_16(entry, 6),
               strings = little_16(entry, 8);
  size_t at = 12 + names + booleans;
  if (at % 2 == 1) ++at;   // the numbers start on an even byte
  at += numbers * (magic == kMagicExtended ? 4 : 2);
  if (kCursorAddress >= strings) return false;
  at += kCursorAddress * 2;
  if (at + 2 > entry.size()) return std::nullopt;
  // -1 absent, -2 cancelled: any value with the top bit set.
  return (little_16(entry, at) & 0x8000) == 0;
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
  if (const char* home = variables("HOME"); home != nullptr && *home != '\0') folders.push_back(std::string(home) + "/.terminfo");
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

}  // namespace

bool terminal_has_cursor_addressing(std::string_view term, const TerminfoVariables& variables) {
  if (term.empty() || term == "dumb") return false;
  // A name that would lead out of the folders is no terminal's.
  if (term.find('/') != std::string_view::npos || term.starts_with('.')) return true;
  static constexpr char kHex[] = "0123456789abcdef";
  const auto first = static_cast<unsigned char>(term.front());
  const std::string by_letter = std::string(1, term.front()) + "/" + std::string(term);
  const std::string by_hex = std::string{kHex[first >> 4], kHex[first & 15]} + "/" + std::string(term);
  for (const std::string& folder : terminfo_folders(variables)) {
    for (const std::string& name : {by_letter, by_hex}) {
      if (auto entry = read_entry(folder + "/" + name)) {
        if (auto answer = entry_has_cursor_address(*entry)) return *answer;
      }
    }
  }
  return true;
}

}  // namespace korvanta
