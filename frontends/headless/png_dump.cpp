/*
 * Renders the VGA state into an RGB buffer and passes it to the PNG module's writer.
 */
#include "frontends/headless/png_dump.h"

#include <stdexcept>
#include <vector>

#include "frontends/modules/png_module.h"
#include "platform/bios/vga.h"

namespace korvanta {

void write_graphics_png(const Machine& machine, const std::string& png_path) {
  std::string why;
  // Fetched before rendering, so a failed load stops here with its reason in why.
  const PngParts* png = png_parts(why);
  if (png == nullptr) throw std::runtime_error("cannot write " + png_path + ": " + why);
  std::vector<uint8_t> rgb(kRenderRgbBytes);
  render_rgb(machine.state().vga, rgb);
  png->write_rgb_png(png_path, kGraphicsWidth, kGraphicsHeight, rgb);
}

}  // namespace korvanta
