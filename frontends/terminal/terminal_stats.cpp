/*
 * Adds up what the frontend writes and what full redraws would have cost, and appends the totals
 * to a file as one line. from_environment decides whether there is an object to count with;
 * count_frame feeds the counters that write_line prints and clears.
 */
#include "frontends/terminal/terminal_stats.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace korvanta {

std::unique_ptr<TerminalStats> TerminalStats::from_environment(ColourDepth depth) {
  const char* path = std::getenv(kTerminalStatsVariable);
  if (path == nullptr || *path == '\0') return nullptr;
  // Taken from the start folder, whatever the program does later.
  std::error_code error;
  const auto absolute = std::filesystem::absolute(path, error);
  return std::make_unique<TerminalStats>(error ? std::string(path) : absolute.string(), depth);
}

void TerminalStats::count_frame(size_t bytes, const TextScreen* screen, TerminalSize size) {
  ++frames_;
  bytes_ += bytes;
  // A frame without a text screen counts only towards frames and bytes.
  if (screen == nullptr) return;
  ++text_frames_;
  // A renderer that knows nothing of the terminal draws every cell.
  TextRenderer fresh(depth_, false);
  fresh.set_terminal_size(size);
  std::string full;
  // Rendered into a string just for its length; nothing of it reaches the terminal.
  fresh.render(*screen, full);
  full_redraw_bytes_ += full.size();
}

void TerminalStats::write_line() {
  if (std::FILE* file = std::fopen(path_.c_str(), "a")) {
    std::fprintf(file, "frames=%llu text_frames=%llu bytes=%llu full_redraw_bytes=%llu\n",
                 static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(text_frames_),
                 static_cast<unsigned long long>(bytes_), static_cast<unsigned long long>(full_redraw_bytes_));
    std::fclose(file);
  }
  // Cleared even when the file could not be opened, so those figures are dropped.
  frames_ = text_frames_ = bytes_ = full_redraw_bytes_ = 0;
}

}  // namespace korvanta
