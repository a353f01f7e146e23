/*
 * Splits an escape sequence into its parts and turns parameter text into numbers. read_sequence
 * sorts each byte by its range and stops at a final byte, a pause or a byte that does not belong.
 * It appends to the ControlSequence without clearing it, so each call needs a fresh one.
 * SequenceParameters then works on the collected text alone.
 */
#include "frontends/keys/detail/control_sequence.h"

namespace korvanta::terminal_detail {

// "97:65;2:3" puts 97 and 65 into field 0, and 2 and 3 into field 1. In ";5" field 0 stays absent
// and the count is 2.
SequenceParameters::SequenceParameters(std::string_view text) {
  size_t field = 0;
  size_t subfield = 0;
  field_count_ = text.empty() ? 0 : 1;
  for (char c : text) {
    if (c == ';') {
      ++field;
      subfield = 0;
      ++field_count_;
    } else if (c == ':') {
      ++subfield;
    } else if (c >= '0' && c <= '9') {
      // Numbers beyond the table are dropped, yet their fields still count and the text stays
      // valid.
      if (field >= kFields || subfield >= kSubfields) continue;
      std::optional<uint32_t>& value = values_[field][subfield];
      uint32_t digit = static_cast<uint32_t>(c - '0');
      uint32_t before = value.value_or(0);
      // The test comes before the multiplication, so nothing overflows: 214748364 followed by 7
      // just fits, followed by 8 it saturates. A saturated value stays so.
      value = before > (kSaturated - digit) / 10 ? kSaturated : before * 10 + digit;
    } else {
      valid_ = false;
    }
  }
}

std::optional<uint32_t> SequenceParameters::get(size_t field, size_t subfield) const {
  if (field >= kFields || subfield >= kSubfields) return std::nullopt;
  return values_[field][subfield];
}

}  // namespace korvanta::terminal_detail

namespace korvanta::terminal_detail {
namespace {

bool is_parameter_byte(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate_byte(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final_byte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// rxvt's Shift form CSI n $ ends where other sequences would go on.
bool is_rxvt_shift_end(char c, const ControlSequence& sequence) {
  // With a private marker or a ';' before it, the '$' is an ordinary intermediate byte.
  return c == '$' && sequence.introducer == '[' && sequence.private_marker == 0 && !sequence.parameters.empty() &&
         sequence.intermediates.empty() && sequence.parameters.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

SequenceRead read_sequence(InputReader& input, char introducer, int timeout_ms, ControlSequence& sequence) {
  sequence.introducer = introducer;
  // Dropped bytes count too, so endless input without a final byte still ends the loop.
  for (size_t count = 0; count < kMaxSequenceBytes; ++count) {
    auto byte = input.read(timeout_ms);
    if (!byte) return count == 0 ? SequenceRead::kNothing : SequenceRead::kBroken;
    auto c = static_cast<char>(*byte);
    if (count == 0 && introducer == '[' && c == '[') {
      // The Linux console's CSI [ and one letter.
      auto final_byte = input.read(timeout_ms);
      if (!final_byte) return SequenceRead::kBroken;
      if (!is_final_byte(*final_byte)) {
        input.push_back(*final_byte);
        return SequenceRead::kBroken;
      }
      sequence.linux_console = true;
      sequence.final_byte = static_cast<char>(*final_byte);
      return SequenceRead::kComplete;
    }
    if (is_parameter_byte(*byte)) {
      // The markers are the top four parameter bytes, 3Ch to 3Fh, and count as markers only in
      // first place.
      if (count == 0 && c >= '<') {
        sequence.private_marker = c;
      } else if (!sequence.intermediates.empty() || sequence.parameters.size() >= kMaxParameterBytes) {
        // Reading goes on to the final byte, so the rest is not taken for typed keys.
        sequence.unusable = true;
      } else {
        sequence.parameters.push_back(c);
      }
    } else if (is_intermediate_byte(*byte)) {
      if (is_rxvt_shift_end(c, sequence)) {
        sequence.final_byte = c;
        return SequenceRead::kComplete;
      }
      if (sequence.intermediates.size() < kMaxParameterBytes) sequence.intermediates.push_back(c);
    } else if (is_final_byte(*byte)) {
      sequence.final_byte = c;
      return SequenceRead::kComplete;
    } else {
      input.push_back(*byte);
      return count == 0 ? SequenceRead::kNothing : SequenceRead::kBroken;
    }
  }
  return SequenceRead::kBroken;
}

}  // namespace korvanta::terminal_detail
