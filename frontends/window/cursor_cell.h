// The pictures of the cursor's cell that the X server blinks
// (server_blink.h): the cell painted with the cursor and without, scaled
// as the window shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "frontends/window/screen_fit.h"
#include "frontends/window/screen_painter.h"
#include "frontends/window/server_blink.h"

namespace korvanta {

// The cursor's cell of `frame` in both cursor phases (the character phase
// of `phase`), in window pixels of `place`; none where the place is no
// whole-factor scale of the 640x400 picture or the cursor lies off the
// screen. Paints the cell into `image` (the frame's picture, painted at
// `phase`) and leaves it painted at `phase` again.
std::optional<CursorCellLook> cursor_cell_look(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase,
                                               const ScreenPlace& place, ScreenImage& image);

}  // namespace korvanta
