// What the page is sent to show the machine: only what changed since the
// last update it got, as one binary message of records, each a type byte
// and its fields (numbers little-endian):
//   'M' mode           1 byte: 0 the 80x25 text mode, 1 the 640x480 16-colour mode;
//                      the page forgets its screen, the records after it fill it
//   'C' colours        16 x red, green, blue (8 bits): what each colour number shows
//   'T' cells          first cell u16, count u16, colours (foreground |
//                      background << 4), flags (bit 0 blink, bit 1 underline),
//                      count characters: a run of cells that share their look
//   'K' cursor         visible, row, column (0-based), first and last line of the glyph cell
//   'P' plane bytes    plane u8, offset u16, count u16, count bytes of the plane
//   'S' tone           divisor u16 (0 silence), start f64 and duration u32 in PIT ticks
//   'H' title          length u8, that many bytes (UTF-8): the page's title, which
//                      says so while a picture waits for a key
//   'E' end            1 byte: the session has ended; 0 the address closes with it,
//                      1 it stays served and the next program to serve there follows
// The page blinks by itself, so a blinking prompt sends nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/glyphs/screen_painter.h"
#include "frontends/screen/text_screen.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

enum class ScreenRecord : char {
  kMode = 'M',
  kColours = 'C',
  kCells = 'T',
  kCursor = 'K',
  kPlaneSpan = 'P',
  kTone = 'S',
  kTitle = 'H',
  kEnd = 'E',
};

// Two changed cells or plane bytes this close together go in one record:
// a record's header costs five bytes.
inline constexpr int kJoinGapCells = 2;
inline constexpr int kJoinGapBytes = 6;

class ScreenUpdates {
 public:
  // The records that bring a page that has seen the earlier updates up to
  // date with `machine`; empty when nothing it shows changed. The records
  // come from one consistent copy of the screen, and what is kept as sent
  // is that copy: a byte the program writes meanwhile is a change for the
  // next update, never one the page is thought to have.
  std::string next(const Machine& machine);
  // The next update sends everything (a page has just connected).
  void forget() { mode_ = Mode::unknown; }
  // The video mode of the screen the last update came from.
  uint8_t mode() const { return copy_->mode; }

 private:
  enum class Mode : uint8_t { unknown, text, graphics };
  void text_records(const ScreenSnapshot& screen, bool all, std::string& out);
  void graphics_records(const VgaState& vga, bool all, std::string& out);

  Mode mode_ = Mode::unknown;
  TextFrame text_;
  std::array<Rgb, 16> colours_{};
  std::vector<uint8_t> planes_;
  ScreenReader reader_;
  std::unique_ptr<ScreenSnapshot> copy_ = std::make_unique<ScreenSnapshot>();  // large: the planes
};

// Appends one 'S' record.
void append_tone_record(std::string& out, uint16_t divisor, uint64_t start_pit, uint64_t duration_pit);
// Appends one 'H' record (at most 255 bytes of `title`).
void append_title_record(std::string& out, std::string_view title);
// Appends the 'E' record.
void append_end_record(std::string& out, bool address_stays);

}  // namespace korvanta
