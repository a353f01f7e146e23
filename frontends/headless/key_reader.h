// Reads a key script from a descriptor one name at a time, without reading
// ahead: a child process that inherits the descriptor (the command
// interpreter) goes on with the very next name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvanta {

class KeyReader {
 public:
  // Does not own `descriptor`.
  explicit KeyReader(int descriptor) : descriptor_(descriptor) {}

  // The next white-space separated name; nullopt once the input has ended
  // (or cannot be read). A name longer than kMaxNameBytes is cut there and
  // the rest of it skipped, so a stray blob cannot grow without bound.
  std::optional<std::string> next_name();
  // True when the name next_name gave last was cut at kMaxNameBytes.
  bool last_name_cut() const { return last_name_cut_; }

  static constexpr std::size_t kMaxNameBytes = 64;

 private:
  // One byte by read(2); false at the end of the input.
  bool read_byte(char& byte);
  int descriptor_;
  bool last_name_cut_ = false;
};

}  // namespace korvanta
