/*
 * Sizes both picture files in text mode, then switches to graphics and draws each between a
 * fade-out and a fade-in. The sizes become block counts that steer the decoder's reads through the
 * shared picture buffer.
 */
#include "starter/title_pictures.h"

#include "starter/palette_fades.h"
#include "starter/title_picture_decoder.h"

namespace korvanta {
namespace {

constexpr int kSizeFileNumber = 1;

uint32_t picture_file_bytes(Console& console, std::string_view name, std::string& current_file_name) {
  // Set before the open, so that an error raised there finds this name in place.
  current_file_name = name;
  console.files.open_file(kSizeFileNumber, name, FileMode::input);
  const uint32_t length = console.files.file_length(kSizeFileNumber);
  console.files.close_file(kSizeFileNumber);
  return length;
}

void show(Machine& machine, std::string_view name, std::span<uint8_t> buffer, const PictureBlocks& blocks) {
  // The decoder is handed the name as a text that ends in a zero byte.
  const std::string zero_ended = std::string(name) + '\0';
  ShowTitlePicture(machine, zero_ended, buffer, blocks.full_blocks, blocks.last_block_bytes);
}

}  // namespace

void show_title_pictures(Console& console, std::span<uint16_t> picture_buffer, std::span<uint16_t> palette_table,
                         std::string& current_file_name) {
  console.text.set_display_mode(DisplayMode::text_mode);
  // The second picture is sized first, so the first one's name stays in current_file_name while
  // both are drawn.
  const uint32_t second_bytes = picture_file_bytes(console, kSecondTitlePicture, current_file_name);
  const uint32_t first_bytes = picture_file_bytes(console, kFirstTitlePicture, current_file_name);
  // A file of 100012 bytes gives one full block and a last one of 36000.
  const PictureBlocks second = picture_blocks(second_bytes);
  const PictureBlocks first = picture_blocks(first_bytes);

  console.text.set_display_mode(DisplayMode::vga_graphics);
  Machine& machine = console.machine();
  const std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(picture_buffer.data()), picture_buffer.size_bytes());
  // Read after the mode switch and before any fade, as the table carries the graphics mode's
  // colours.
  ReadPalette(machine, palette_table);
  FadeOut(machine, palette_table);
  show(machine, kFirstTitlePicture, buffer, first);
  FadeIn(console, palette_table);
  console.pause_seconds(kFirstPictureHoldSeconds);
  FadeOut(machine, palette_table);
  show(machine, kSecondTitlePicture, buffer, second);
  FadeIn(console, palette_table);
  console.pause_seconds(kSecondPictureHoldSeconds);
}

}  // namespace korvanta
