#include "frontends/config_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/ascii_case.h"
#include "platform/machine/host_files.h"

namespace korvanta {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// ";" after a blank starts a comment inside a line.
std::string_view without_inline_comment(std::string_view text) {
  // Starts at 1 because a ";" needs a blank before it: "a;b" stays whole, "a ;b" becomes "a ".
  for (size_t at = 1; at < text.size(); ++at) {
    if (text[at] == ';' && is_blank(text[at - 1])) return text.substr(0, at);
  }
  return text;
}

std::string line_error(std::string_view name, int line, std::string_view what) {
  return std::string(name) + " line " + std::to_string(line) + ": " + std::string(what);
}

}  // namespace

bool ConfigFile::load(const std::string& path, std::string& error) {
  entries_.clear();
  sections_.clear();
  dropped_.clear();
  name_ = path;
  std::string why;
  const int descriptor = open_regular_file(path, why);
  if (descriptor < 0) {
    if (errno == ENOENT) return true;
    error = "cannot read " + path + ": " + why;
    return false;
  }
  // Read a piece at a time and no further than the first line that refuses
  // the file (a NUL byte, a line too long) or than any configuration holds:
  // what comes after it is never read.
  std::string text;
  size_t unended = 0;  // where the line not ended yet begins
  int unended_line = 1;
  std::string stop;  // why the line `unended_line` stopped the reading
  std::array<char, 4096> piece{};
  for (bool whole = false; !whole && stop.empty();) {
    const ssize_t got = read(descriptor, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      close(descriptor);
      return false;
    }
    whole = got == 0;
    text.append(piece.data(), static_cast<size_t>(got));
    for (size_t end; (end = text.find('\n', unended)) != std::string::npos; unended = end + 1, ++unended_line) {
      // A refused line that ended: the parse below names it.
      const bool has_nul = std::memchr(text.data() + unended, '\0', end - unended) != nullptr;
      if (end - unended > kMaxLineChars + 1 || has_nul) {
        text.resize(end + 1);
        whole = true;
        break;
      }
    }
    if (whole) break;
    if (text.find('\0', unended) != std::string::npos) {
      stop = "holds a NUL byte";
    } else if (text.size() - unended > kMaxLineChars + 1) {  // + 1: its '\r'
      stop = "longer than " + std::to_string(kMaxLineChars) + " characters";
    } else if (text.size() > kMostFileBytes) {
      // Named by the line that holds the first byte too many.
      unended = text.rfind('\n', kMostFileBytes - 1) + 1;
      const auto ended = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(unended), '\n');
      unended_line = static_cast<int>(ended) + 1;
      stop = "the file goes on past " + std::to_string(kMostFileBytes) + " bytes";
    }
  }
  close(descriptor);
  if (stop.empty()) return parse(text, path, error);
  // The lines before the one that stopped the reading may be refused first.
  text.resize(unended);
  if (parse(text, path, error)) error = line_error(path, unended_line, stop);
  entries_.clear();
  sections_.clear();
  dropped_.clear();
  return false;
}

bool ConfigFile::parse(std::string_view text, std::string_view name, std::string& error) {
  entries_.clear();
  sections_.clear();
  dropped_.clear();
  name_ = std::string(name);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
  std::string section;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > kMaxLineChars) {
      error = line_error(
          name, line_number,
          "longer than " + std::to_string(kMaxLineChars) + " characters (" + std::to_string(line.size()) + ")");
      return false;
    }
    if (line.find('\0') != std::string_view::npos) {
      error = line_error(name, line_number, "holds a NUL byte");
      return false;
    }
    line = trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos) {
        error = line_error(name, line_number, "a [section] without its ]");
        return false;
      }
      section = to_lower_ascii(trimmed(line.substr(1, close - 1)));
      sections_.push_back({section, line_number});
      continue;
    }
    const size_t equals = line.find_first_of("=:");
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view{} : trimmed(line.substr(0, equals));
    if (key.empty()) {
      error = line_error(name, line_number, "neither a [section] nor a key = value setting");
      return false;
    }
    const std::string_view value = trimmed(without_inline_comment(line.substr(equals + 1)));
    entries_.push_back({section, to_lower_ascii(key), std::string(value), line_number});
    dropped_.push_back(false);
  }
  return true;
}

void ConfigFile::drop(std::size_t index) {
  // Marked, not erased, so the indexes of the other settings do not shift.
  if (index < dropped_.size()) dropped_[index] = true;
}

std::optional<std::string> ConfigFile::value(std::string_view section, std::string_view key) const {
  const std::string wanted_section = to_lower_ascii(section);
  const std::string wanted_key = to_lower_ascii(key);
  // The last setting of the key counts; a dropped one is as if not written.
  for (size_t i = entries_.size(); i-- > 0;) {
    const Entry& entry = entries_[i];
    if (dropped_[i] || entry.section != wanted_section || entry.key != wanted_key) continue;
    return entry.value;
  }
  return std::nullopt;
}

ConfigLookup ConfigFile::lookup() const {
  return [this](std::string_view section, std::string_view key) { return value(section, key); };
}

}  // namespace korvanta
