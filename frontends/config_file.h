// korvanta.conf: the machine's configuration file, an INI file of
// "[section]" lines and "key = value" lines (a line starting with ";" or "#"
// is a comment, and so is ";" after a blank inside a line). Section and key
// names are compared without regard to case; a key set twice keeps its last
// value. A line holds at most kMaxLineChars characters, its line end not
// counted: a longer one is an error, never cut into two. The file is a
// regular one of at most kMostFileBytes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_config.h"

namespace korvanta {

class ConfigFile {
 public:
  static constexpr std::size_t kMaxLineChars = 200;
  static constexpr std::size_t kMostFileBytes = 1024 * 1024;

  // One setting as the file wrote it, with its 1-based line.
  struct Entry {
    std::string section;  // lower case
    std::string key;      // lower case
    std::string value;
    int line = 0;
  };
  // A "[section]" line.
  struct Section {
    std::string name;  // lower case
    int line = 0;
  };

  // Reads the file at `path`; a missing file is an empty configuration.
  // False with one plain line in `error` for a file that cannot be read or
  // is no regular file (a fifo, a device), a line that is neither a section
  // nor a setting, a line too long or holding a NUL byte (reading stops
  // there), or a file larger than kMostFileBytes.
  bool load(const std::string& path, std::string& error);
  // The same for text in memory; `name` names it in the error line.
  bool parse(std::string_view text, std::string_view name, std::string& error);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Every setting in file order, and every section line.
  const std::vector<Entry>& entries() const { return entries_; }
  const std::vector<Section>& sections() const { return sections_; }
  // The name the file was read by, for messages.
  const std::string& name() const { return name_; }
  // Forgets the setting at `index` of entries(), as if its line were not
  // there: an earlier setting of the same key counts again.
  void drop(std::size_t index);

  // The lookup platform/ reads the configuration through; it refers to this
  // object, which must outlive it.
  ConfigLookup lookup() const;

 private:
  std::vector<Entry> entries_;
  std::vector<Section> sections_;
  std::vector<bool> dropped_;
  std::string name_;
};

}  // namespace korvanta
