/*
 * Derives the prefix folder and the configuration file's path in it, taking KORVANTA_PREFIX first,
 * then HOME, then the password database's home folder; an empty variable counts as unset.
 */
#include "platform/dos_config.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace korvanta {


std::string korvanta_prefix(const EnvironmentLookup& environment) {
  if (environment) {
    if (auto prefix = environment("KORVANTA_PREFIX"); prefix && !prefix->empty()) return *prefix;
  }
  std::string home;
  if (environment) {
    if (auto value = environment("HOME"); value && !value->empty()) home = *value;
  }
  if (home.empty()) {
    const passwd* user = getpwuid(getuid());
    if (user == nullptr || user->pw_dir == nullptr || *user->pw_dir == '\0') return {};
    home = user->pw_dir;
  }
  return home + "/.local/share/korvanta";
}

std::string config_file_path(const EnvironmentLookup& environment) {
  std::string prefix = korvanta_prefix(environment);
  // Appending to an empty prefix would give "/korvanta.conf", in the host's root.
  return prefix.empty() ? std::string{} : prefix + "/korvanta.conf";
}

}  // namespace korvanta
