// Where the kit keeps its data (drive C:) and its configuration file: the
// XDG base folders, KORVANTA_PREFIX over both.
#include "platform/dos/dos_config.h"

#include <gtest/gtest.h>

#include <map>

namespace korvanta {
namespace {

struct FolderCase {
  std::map<std::string, std::string, std::less<>> environment;
  std::string data_folder;
  std::string config_file;
};

const FolderCase kFolderCases[] = {
    {{{"HOME", "/home/ada"}}, "/home/ada/.local/share/korvanta", "/home/ada/.config/korvanta/korvanta.conf"},
    {{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}},
     "/d/korvanta",
     "/c/korvanta/korvanta.conf"},
    // Only one of them set.
    {{{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/c"}},
     "/home/ada/.local/share/korvanta",
     "/c/korvanta/korvanta.conf"},
    // Empty and relative values are not base folders.
    {{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "relative/conf"}},
     "/home/ada/.local/share/korvanta",
     "/home/ada/.config/korvanta/korvanta.conf"},
    // KORVANTA_PREFIX holds both.
    {{{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"KORVANTA_PREFIX", "/kit"}},
     "/kit",
     "/kit/korvanta.conf"},
    {{{"KORVANTA_PREFIX", "/kit"}, {"XDG_DATA_HOME", "/d"}}, "/kit", "/kit/korvanta.conf"},
    // XDG folders need no home.
    {{{"HOME", ""}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}}, "/d/korvanta", "/c/korvanta/korvanta.conf"},
};

TEST(DosConfig, DataFolderAndConfigurationFileFollowTheBaseFoldersAndThePrefix) {
  for (const FolderCase& c : kFolderCases) {
    EnvironmentLookup lookup = [&c](std::string_view name) -> std::optional<std::string> {
      auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    std::string described;
    for (const auto& [name, value] : c.environment) described += name + "=" + value + " ";
    EXPECT_EQ(korvanta_prefix(lookup), c.data_folder) << described;
    EXPECT_EQ(config_file_path(lookup), c.config_file) << described;
  }
}

}  // namespace
}  // namespace korvanta
