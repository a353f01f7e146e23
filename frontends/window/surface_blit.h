// Puts the PC's picture onto the window's own surface, scaled and placed
// as fit_screen says, a changed part at a time, so that a blink sends the
// display server one cell and not the whole window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontends/glyphs/screen_painter.h"
#include "frontends/window/screen_fit.h"
#include "frontends/window/text_damage.h"

namespace korvanta {

// Copies `area` of `image` (a whole-factor place: exactly those pixels;
// a shrunk place: the whole picture) onto `surface` at `place`, each window
// pixel from the picture's pixel under it, and returns the window's
// rectangle it wrote. `scratch` is reused between calls.
SDL_Rect blit_scaled(const ScreenImage& image, const PixelArea& area, const ScreenPlace& place, SDL_Surface& surface,
                     std::vector<uint32_t>& scratch);

// The surface's pixels as 0x00RRGGBB, row by row, into `image` (made the
// surface's size). False when SDL cannot convert them.
bool read_surface(SDL_Surface& surface, ScreenImage& image);

}  // namespace korvanta
