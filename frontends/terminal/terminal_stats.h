// Figures of what the terminal frontend writes, for measuring it: with
// KORVANTA_TERMINAL_STATS=FILE each frame that wrote something is counted,
// with its bytes and with the bytes a full redraw of the same screen would
// have taken, and one line of the totals is appended to FILE when the
// frontend stops (the session's end, or before a hand-over's exec, after
// which the new image counts afresh).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontends/screen/colour_sgr.h"
#include "frontends/screen/text_screen.h"
#include "frontends/terminal/text_renderer.h"

namespace korvanta {

inline constexpr const char* kTerminalStatsVariable = "KORVANTA_TERMINAL_STATS";

class TerminalStats {
 public:
  // Null when KORVANTA_TERMINAL_STATS is unset or empty.
  static std::unique_ptr<TerminalStats> from_environment(ColourDepth depth);

  TerminalStats(std::string path, ColourDepth depth) : path_(std::move(path)), depth_(depth) {}

  // One frame of `bytes` written; `screen` is the text screen it drew, or
  // null for a picture or the size notice.
  void count_frame(size_t bytes, const TextScreen* screen, TerminalSize size);

  // Appends "frames=N text_frames=T bytes=B full_redraw_bytes=F" for the
  // frames since the last line, then counts from zero.
  void write_line();

 private:
  std::string path_;
  ColourDepth depth_;
  uint64_t frames_ = 0;
  uint64_t text_frames_ = 0;
  uint64_t bytes_ = 0;
  uint64_t full_redraw_bytes_ = 0;
};

}  // namespace korvanta
