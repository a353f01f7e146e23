// One escape sequence as the terminal sent it (CSI or SS3), split into its
// parts, and its parameters as numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frontends/keys/detail/input_reader.h"

namespace korvanta::terminal_detail {

// Longest parameter text kept; longer sequences are consumed and dropped.
inline constexpr size_t kMaxParameterBytes = 64;
// Bytes after which a sequence without its final byte is given up.
inline constexpr size_t kMaxSequenceBytes = 4096;

struct ControlSequence {
  char introducer = '[';      // '[' for CSI, 'O' for SS3
  char private_marker = 0;    // '<', '=', '>' or '?' before the parameters
  std::string parameters;     // digits, ';' and ':'
  std::string intermediates;  // bytes 20h-2Fh before the final byte
  char final_byte = 0;
  bool linux_console = false;  // CSI [ A-E, the Linux console's F1-F5
  bool unusable = false;       // parameters too long, or after an intermediate
};

enum class SequenceRead {
  kComplete,
  kNothing,  // no byte of the sequence followed its introducer
  kBroken,   // cut short by a pause or by a byte that cannot be in it
};

// Reads the rest of a sequence after ESC and `introducer` ('[' or 'O'),
// waiting `timeout_ms` for each byte. A byte that cannot be part of it is
// handed back to start the next key.
SequenceRead read_sequence(InputReader& input, char introducer, int timeout_ms, ControlSequence& sequence);

// Parameters as fields split at ';' and subfields split at ':' (kitty's
// "97:65;2:3"); empty ones are absent. Numbers past the range saturate.
class SequenceParameters {
 public:
  explicit SequenceParameters(std::string_view text);

  std::optional<uint32_t> get(size_t field, size_t subfield = 0) const;
  size_t field_count() const { return field_count_; }
  // False when the text holds anything but digits, ';' and ':'.
  bool valid() const { return valid_; }

 private:
  static constexpr size_t kFields = 4;
  static constexpr size_t kSubfields = 3;
  static constexpr uint32_t kSaturated = 0x7FFFFFFF;

  std::array<std::array<std::optional<uint32_t>, kSubfields>, kFields> values_{};
  size_t field_count_ = 0;
  bool valid_ = true;
};

}  // namespace korvanta::terminal_detail
