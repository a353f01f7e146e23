/*
 * Builds a frame's kitty graphics commands by expanding the colour numbers to RGB, compressing
 * them with zlib and splitting the base64 text into chunks. The renderer puts the cursor at the
 * area's top left corner before these commands, because the image is placed where the cursor
 * stands.
 */
#include "frontends/terminal/kitty_renderer.h"

#include <zlib.h>

#include <vector>

#include "frontends/terminal/cell_writer.h"

namespace korvanta {
namespace {

// A multiple of four, so a chunk boundary never splits a base64 group.
constexpr size_t kChunkBytes = 4096;  // base64 bytes per command, as the protocol asks

std::string base64(const std::vector<uint8_t>& bytes, size_t length) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  for (size_t i = 0; i < length; i += 3) {
    // Missing bytes of the last group count as zero and show as '=': the single byte 0x4D becomes
    // "TQ==".
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (i + 1 < length) group |= uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < length) group |= bytes[i + 2];
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < length ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < length ? kDigits[group & 63] : '=';
  }
  return out;
}

}  // namespace

std::string kitty_image_commands(const GraphicsFrame& frame, const PictureArea& area) {
  std::vector<uint8_t> rgb(size_t{kGraphicsPixels} * 3);
  for (size_t i = 0; i < frame.colour_numbers.size(); ++i) {
    const Rgb& colour = frame.colours[frame.colour_numbers[i]];
    rgb[3 * i] = colour.red;
    rgb[3 * i + 1] = colour.green;
    rgb[3 * i + 2] = colour.blue;
  }
  // The worst-case size; compress2 replaces it with the real one, which is why base64 takes a
  // length apart from the vector.
  uLongf packed_bytes = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(packed_bytes);
  if (compress2(packed.data(), &packed_bytes, rgb.data(), static_cast<uLong>(rgb.size()), Z_BEST_SPEED) != Z_OK) {
    return {};
  }
  const std::string payload = base64(packed, packed_bytes);

  // s and v give the size in pixels, c and r the cells to scale it to; C=1 keeps the cursor where
  // it is.
  std::string out = "\x1b_Ga=T,f=24,o=z,i=1,p=1,q=2,C=1,s=" + std::to_string(kGraphicsWidth) +
                    ",v=" + std::to_string(kGraphicsHeight) + ",c=" + std::to_string(area.columns) +
                    ",r=" + std::to_string(area.rows);
  for (size_t at = 0; at < payload.size(); at += kChunkBytes) {
    // A payload of 10000 bytes goes out as 4096, 4096 and 1808 with m=1, m=1 and m=0. One that
    // fits a single chunk carries no m at all.
    if (at > 0) out += "\x1b_G";
    // Later chunks carry only m and q.
    out += at + kChunkBytes < payload.size() ? (at == 0 ? ",m=1;" : "m=1,q=2;") : (at == 0 ? ";" : "m=0,q=2;");
    out.append(payload, at, kChunkBytes);
    out += "\x1b\\";
  }
  return out;
}

void KittyRenderer::render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) {
  const PictureArea area = fit_picture(geometry, 0);
  std::string commands = kitty_image_commands(frame, area);
  // Checked before anything is appended, so a failed compression leaves the terminal as it was.
  if (commands.empty()) return;
  out += "\x1b[?25l";
  append_cursor_move(out, area.row, area.column);
  out += commands;
}

void KittyRenderer::remove(std::string& out) {
  out += kKittyDeleteImage;
  PictureRenderer::remove(out);
}

}  // namespace korvanta
