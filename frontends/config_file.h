// korvanta.conf: the machine's configuration file, an INI file of
// "[section]" lines and "key = value" lines ("; " and "# " start comments),
// read with libinih. Section and key names are compared without regard to
// case; a key set twice keeps its last value.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dos_config.h"

namespace korvanta {

class ConfigFile {
 public:
  // Reads the file at `path`; a missing file is an empty configuration.
  // False with one plain line in `error` for a file that cannot be read or
  // a line that is neither a section nor a setting.
  bool load(const std::string& path, std::string& error);
  // The same for text in memory; `name` names it in the error line.
  bool parse(std::string_view text, std::string_view name, std::string& error);

  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // The lookup platform/ reads the configuration through; it refers to this
  // object, which must outlive it.
  ConfigLookup lookup() const;

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace korvanta
