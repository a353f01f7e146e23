#include "frontends/config_file.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvanta {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

int store_value(void* user, const char* section, const char* key, const char* value) {
  auto& values = *static_cast<Values*>(user);
  values[{lower(section), lower(key)}] = value;
  return 1;
}

std::string failure(std::string_view name, int result) {
  if (result == -2) return std::string(name) + ": out of memory while reading it";
  return std::string(name) + " line " + std::to_string(result) +
         ": neither a [section] nor a key = value setting";
}

}  // namespace

bool ConfigFile::load(const std::string& path, std::string& error) {
  values_.clear();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 && errno == ENOENT) return true;
  int result = ini_parse(path.c_str(), store_value, &values_);
  if (result == -1) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (result != 0) {
    error = failure(path, result);
    return false;
  }
  return true;
}

bool ConfigFile::parse(std::string_view text, std::string_view name, std::string& error) {
  values_.clear();
  std::string terminated(text);
  int result = ini_parse_string(terminated.c_str(), store_value, &values_);
  if (result != 0) {
    error = failure(name, result);
    return false;
  }
  return true;
}

std::optional<std::string> ConfigFile::value(std::string_view section, std::string_view key) const {
  auto found = values_.find({lower(section), lower(key)});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

ConfigLookup ConfigFile::lookup() const {
  return [this](std::string_view section, std::string_view key) { return value(section, key); };
}

}  // namespace korvanta
