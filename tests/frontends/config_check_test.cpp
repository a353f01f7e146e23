/*
 * Runs short configuration texts through ConfigFile::parse and then check_config, and compares
 * both the complaints and one setting looked up afterwards. The texts all parse, so what is judged
 * here are settings whose lines are well formed but whose section, key, place or value is wrong.
 * The lookup has to come last, because check_config also changes the file object: a setting it
 * complains about can no longer be found.
 */
#include "frontends/config_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvanta {
namespace {

struct CheckCase {
  std::string text;
  std::vector<std::string> lines;    // the lines, in order
  std::string section, key;          // a setting looked up afterwards
  std::optional<std::string> value;  // what it is then
};

TEST(ConfigCheck, UnknownAndBadSettingsAreOneLineEachAndIgnored) {
  // An empty list of lines means the text passes silently, as the [Drive_E] case does with its
  // mixed case, its empty free and its fault = none.
  const CheckCase kCases[] = {
      {"[drive_c]\nfrei = 5\nfree = 850000\n",
       {"korvanta.conf line 2: unknown key 'frei' in [drive_c], ignored; the keys are folder, free, format, fault"},
       "drive_c",
       "free",
       "850000"},
      {"[machine]\nadapter = ega\nmouse = no\n[drive_c]\nfree = 7\n",
       {"korvanta.conf line 1: unknown section [machine], ignored with its settings; the sections are "
        "[drive_a] to [drive_z] (the machine itself is set with KORVANTA_MACHINE)"},
       "drive_c",
       "free",
       "7"},
      {"folder = /x\n[drive_c]\n",
       {"korvanta.conf line 1: 'folder' stands before any section, ignored; the sections are [drive_a] to "
        "[drive_z] (the machine itself is set with KORVANTA_MACHINE)"},
       "",
       "folder",
       std::nullopt},
      {"[drive_a]\nformat = 1440k\nformat = 1.44M\n",
       {"korvanta.conf line 3: [drive_a] format '1.44M' is not valid, ignored; format takes hard, 360k, 720k, "
        "1200k or 1440k"},
       "drive_a",
       "format",
       "1440k"},
      {"[drive_d]\nfree = 850 000\n",
       {"korvanta.conf line 2: [drive_d] free '850 000' is not valid, ignored; free takes a byte count in "
        "decimal digits"},
       "drive_d",
       "free",
       std::nullopt},
      {"[drive_c]\nfault = broken\n",
       {"korvanta.conf line 2: [drive_c] fault 'broken' is not valid, ignored; fault takes not_ready, "
        "media_error, write_protected or disk_full, optionally :N, :N-M or :N-; or none"},
       "drive_c",
       "fault",
       std::nullopt},
      {"[Drive_E]\nFolder = /srv/e\nFORMAT = 720k\nfree =\nfault = none\n", {}, "drive_e", "format", "720k"},
      {"[drive_]\n[drive_aa]\n",
       {"korvanta.conf line 1: unknown section [drive_], ignored with its settings; the sections are [drive_a] "
        "to [drive_z] (the machine itself is set with KORVANTA_MACHINE)",
        "korvanta.conf line 2: unknown section [drive_aa], ignored with its settings; the sections are "
        "[drive_a] to [drive_z] (the machine itself is set with KORVANTA_MACHINE)"},
       "drive_a",
       "folder",
       std::nullopt},
  };
  for (const auto& item : kCases) {
    SCOPED_TRACE(item.text);
    ConfigFile file;
    std::string error;
    ASSERT_TRUE(file.parse(item.text, "korvanta.conf", error)) << error;
    EXPECT_EQ(check_config(file), item.lines);
    EXPECT_EQ(file.value(item.section, item.key), item.value);
  }
}

}  // namespace
}  // namespace korvanta
