/*
 * Builds two host paths from the environment, falling back from the program's own variable to the
 * XDG one and then to the home folder. An empty string means "not found" at each step, so it is
 * tested before anything is appended and no path starts from a missing home.
 */
#include "platform/dos/dos_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace korvanta {
namespace {

std::string non_empty(const EnvironmentLookup& environment, std::string_view name) {
  // A variable that is unset and one set to nothing both come out empty, so callers need one test.
  if (!environment) return {};
  auto value = environment(name);
  return value ? *value : std::string{};
}

std::string home_folder(const EnvironmentLookup& environment) {
  std::string home = non_empty(environment, "HOME");
  if (!home.empty()) return home;
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || user->pw_dir == nullptr || *user->pw_dir == '\0') return {};
  // Copied into the returned string, since a later getpwuid may overwrite the entry.
  return user->pw_dir;
}

// An XDG base folder: the variable when it holds an absolute path (the
// base-directory rules ignore a relative one), else the folder below home.
std::string base_folder(const EnvironmentLookup& environment, std::string_view variable, std::string_view below_home) {
  std::string folder = non_empty(environment, variable);
  if (!folder.empty() && folder.front() == '/') return folder;
  std::string home = home_folder(environment);
  if (home.empty()) return {};
  return home + "/" + std::string(below_home);
}

}  // namespace

std::string korvanta_prefix(const EnvironmentLookup& environment) {
  // Taken as it stands, even when relative, unlike the XDG folders.
  std::string prefix = non_empty(environment, "KORVANTA_PREFIX");
  if (!prefix.empty()) return prefix;
  std::string data = base_folder(environment, "XDG_DATA_HOME", ".local/share");
  return data.empty() ? std::string{} : data + "/korvanta";
}

std::string config_file_path(const EnvironmentLookup& environment) {
  std::string prefix = non_empty(environment, "KORVANTA_PREFIX");
  // With the prefix "/k" this gives "/k/korvanta.conf", without the extra "korvanta" folder used
  // below.
  if (!prefix.empty()) return prefix + "/korvanta.conf";
  std::string config = base_folder(environment, "XDG_CONFIG_HOME", ".config");
  return config.empty() ? std::string{} : config + "/korvanta/korvanta.conf";
}

}  // namespace korvanta
