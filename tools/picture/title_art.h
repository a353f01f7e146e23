// The two title pictures the sample distribution shows, drawn by code:
// a night over a mountain lake and a sunset over the sea, both with the
// lettering KORVANTA, in the sixteen standard colours.
#pragma once

#include <string_view>

#include "tools/picture/colour_picture.h"

namespace korvanta {

// The first title picture, KORV_001.DAT.
ColourPicture draw_night_title();
// The second title picture, KORV_002.DAT.
ColourPicture draw_sunset_title();

struct TitleArt {
  std::string_view file_name;  // the manifest's name, also the file's own name
  ColourPicture (*draw)();
};
inline constexpr TitleArt kTitleArt[] = {
    {"KORV_001.DAT", draw_night_title},
    {"KORV_002.DAT", draw_sunset_title},
};

}  // namespace korvanta
