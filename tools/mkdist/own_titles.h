// mkdist's own title pictures: --title-1 FILE.png and --title-2 FILE.png
// put a person's pictures into KORV_001.DAT and KORV_002.DAT, and
// --preview FOLDER writes KORV_001.png and KORV_002.png, what the starter
// will show of the two files written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/manifest.h"
#include "tools/mkdist/dist_set.h"

namespace korvanta {

struct OwnTitleOptions {
  std::string pictures[2];     // PNG files for KORV_001.DAT and KORV_002.DAT; empty: the kit's own
  std::string preview_folder;  // empty: no preview
};

inline constexpr const char* kOwnTitleUsage = "[--title-1 FILE.png] [--title-2 FILE.png] [--preview FOLDER]";

// Takes argv[i] when it is one of the options and its value follows;
// `i` then stands on the value. False for any other argument.
bool take_own_title_option(int argc, char** argv, int& i, OwnTitleOptions& options);

// The title-picture files of the pictures given, by name, each exactly
// its manifest size. False with one plain line in `error` when a picture
// cannot be read or fits in no rendering; `notes` says how each was made.
bool make_own_titles(const OwnTitleOptions& options, const Manifest& manifest,
                     std::map<std::string, std::vector<uint8_t>>& files, std::vector<std::string>& notes,
                     std::string& error);

// Writes the previews of the set's two title pictures, when asked for.
bool write_title_previews(const OwnTitleOptions& options, const std::vector<DistFile>& files, std::string& error);

}  // namespace korvanta
