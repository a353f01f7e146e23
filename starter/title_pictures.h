// Step 6 of the starter: the two title pictures in the 640x480 16-colour
// mode, each drawn while the screen is black and faded in; the first held
// 10 seconds and faded out, the second held 5 seconds and left on the
// screen for the main module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"

namespace korvanta {

inline constexpr std::string_view kFirstTitlePicture = "KORV_001.DAT";
inline constexpr std::string_view kSecondTitlePicture = "KORV_002.DAT";
inline constexpr double kFirstPictureHoldSeconds = 10;
inline constexpr double kSecondPictureHoldSeconds = 5;

// Runs the step with the starter's two tables: `picture_buffer` (32001
// cells, at least 64000 bytes) carries the compressed data, `palette_table`
// (192 cells) the colours of the graphics mode. `current_file_name` names
// each picture file while its size is taken, for the error screen. Raises
// error 5 when the adapter cannot show the graphics mode, and a picture file
// missing at its size check raises its file error (53); the drawing itself
// raises nothing.
void show_title_pictures(Console& console, std::span<uint16_t> picture_buffer, std::span<uint16_t> palette_table,
                         std::string& current_file_name);

}  // namespace korvanta
