#include "console/tune_text.h"

#include "platform/ascii_case.h"

namespace korvanta {
namespace {

// Timer divisors of the notes C to B in octave 0, the octave of A = 110 Hz;
// each octave up halves them.
constexpr uint16_t kOctaveZeroDivisors[7] = {
    10847,  // A
    9642,   // B
    18078,  // C
    16070,  // D
    14463,  // E
    13559,  // F
    12052,  // G
};

// Larger than any number a command takes, so a long run of digits cannot
// overflow and still reads as out of range.
constexpr uint32_t kNumberCeiling = 100000;

class TuneReader {
 public:
  explicit TuneReader(std::string_view text) : text_(text) {}

  void skip_blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool done() {
    skip_blanks();
    return at_ >= text_.size();
  }
  char next_letter() { return to_upper_ascii(text_[at_++]); }

  // The decimal number after a command letter; nullopt when none follows.
  std::optional<uint32_t> number() {
    skip_blanks();
    size_t first = at_;
    uint32_t value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text_[at_] - '0');
      if (value > kNumberCeiling) value = kNumberCeiling;
      ++at_;
    }
    if (at_ == first) return std::nullopt;
    return value;
  }

  // The letter after "M"; 0 at the end of the text.
  char mode_letter() {
    skip_blanks();
    return at_ < text_.size() ? next_letter() : '\0';
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

std::optional<uint32_t> number_in(TuneReader& reader, uint32_t low, uint32_t high) {
  auto value = reader.number();
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

}  // namespace

uint16_t note_divisor(char letter, uint32_t octave) {
  int index = to_upper_ascii(letter) - 'A';
  if (index < 0 || index > 6) return 0;
  return static_cast<uint16_t>(kOctaveZeroDivisors[index] >> octave);
}

std::optional<ParsedTune> parse_tune_text(std::string_view text, const TuneSettings& start) {
  ParsedTune tune{{}, start};
  TuneSettings& s = tune.settings;
  TuneReader reader(text);
  while (!reader.done()) {
    char command = reader.next_letter();
    switch (command) {
      case 'M':
        if (reader.mode_letter() != 'B') return std::nullopt;
        s.background = true;
        break;
      case 'T': {
        auto tempo = number_in(reader, kTempoMin, kTempoMax);
        if (!tempo) return std::nullopt;
        s.tempo_beats_per_minute = *tempo;
        break;
      }
      case 'L': {
        auto length = number_in(reader, kNoteLengthMin, kNoteLengthMax);
        if (!length) return std::nullopt;
        s.note_length = *length;
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        uint32_t note_ticks = kWholeNoteTicksAtOneBeat / s.tempo_beats_per_minute / s.note_length;
        uint32_t silence_ticks = note_ticks >> 3;
        tune.steps.push_back({note_divisor(command, s.octave), note_ticks - silence_ticks});
        tune.steps.push_back({0, silence_ticks});
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return tune;
}

}  // namespace korvanta
