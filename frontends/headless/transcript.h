// The headless frontend's record of a run: a point each time a key is about
// to be handed over, at each long pause and at the end. Each point is the
// line "=== NNNN kind ===" and the screen: in text mode its 25 rows of 80
// characters (code page 437 shown as UTF-8), in graphics mode one line that
// says so. Point numbers count across every process of the session.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

enum class PointKind : uint8_t { key, pause, end };

std::string_view point_kind_name(PointKind kind);

// True when the BIOS video mode is one of the text modes (0-3, 7).
bool is_text_mode(const Machine& machine);

// The text screen's rows as UTF-8, each exactly 80 characters.
std::array<std::string, kTextRows> text_rows(const Machine& machine);
// The attribute bytes of each row, as 80 upper-case two-digit hex numbers
// written one after another (160 characters).
std::array<std::string, kTextRows> attribute_rows(const Machine& machine);

// Writes a picture of the graphics screen to `png_path`; throws
// std::runtime_error when it cannot. Supplied by the picture code.
using GraphicsDumpWriter = std::function<void(const Machine& machine, const std::string& png_path)>;

class Transcript {
 public:
  // Writes points to `out` (not owned). With a non-empty `dump_folder`,
  // every point also goes to DUMP/NNNN.txt (the rows) and, in text mode,
  // DUMP/NNNN.attr (the attribute rows); the folder must exist.
  Transcript(std::FILE* out, std::string dump_folder);

  // Writes one point and flushes. Throws std::runtime_error when a dump
  // file cannot be written.
  void write_point(Machine& machine, PointKind kind);

  // Who writes DUMP/NNNN.png for a point in graphics mode; none by default.
  void set_graphics_dump(GraphicsDumpWriter writer) { graphics_dump_ = std::move(writer); }

 private:
  std::FILE* out_;
  std::string dump_folder_;
  GraphicsDumpWriter graphics_dump_;
};

}  // namespace korvanta
