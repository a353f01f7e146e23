// The picture through the kitty graphics protocol: 24-bit RGB, zlib
// compressed, in base64 chunks, placed over the picture's cells, which the
// terminal scales it to. A new frame replaces image 1 and its placement,
// so a fade step sends the picture again; nothing is answered (q=2).
#pragma once

#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

class KittyRenderer : public PictureRenderer {
 public:
  void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) override;
  void remove(std::string& out) override;
};

// The APC commands that transmit and place `frame` over `area`.
std::string kitty_image_commands(const GraphicsFrame& frame, const PictureArea& area);

// The command that deletes the frontend's image and frees its data.
inline constexpr std::string_view kKittyDeleteImage = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

}  // namespace korvanta
