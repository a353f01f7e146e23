// Random tune texts from the start settings: the reader must neither crash
// nor loop, and what it accepts must be playable: each note a tone of one
// of the seven notes of the start octave followed by its silence, every
// step lasting at least one sound-clock tick, and the settings it leaves
// within their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/tune_text.h"

namespace {

using korvanta::TuneSettings;

bool is_note_of_octave(uint16_t divisor, uint32_t octave) {
  for (char letter = 'A'; letter <= 'G'; ++letter) {
    if (divisor == korvanta::note_divisor(letter, octave)) return true;
  }
  return false;
}

size_t note_letters(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TuneSettings start{};
  const auto tune = korvanta::parse_tune_text(text, start);
  if (!tune) return 0;

  // Steps come in pairs, at most one pair per note letter (the "B" of "MB"
  // is none).
  if (tune->steps.size() % 2 != 0 || tune->steps.size() > 2 * note_letters(text)) std::abort();
  for (size_t i = 0; i < tune->steps.size(); i += 2) {
    const korvanta::TuneStep& tone = tune->steps[i];
    const korvanta::TuneStep& silence = tune->steps[i + 1];
    if (!is_note_of_octave(tone.divisor, start.octave)) std::abort();
    if (silence.divisor != 0) std::abort();
    if (tone.duration_sound_ticks == 0 || silence.duration_sound_ticks == 0) std::abort();
  }

  const TuneSettings& after = tune->settings;
  if (after.tempo_beats_per_minute < korvanta::kTempoMin || after.tempo_beats_per_minute > korvanta::kTempoMax) {
    std::abort();
  }
  if (after.note_length < korvanta::kNoteLengthMin || after.note_length > korvanta::kNoteLengthMax) std::abort();
  if (after.octave != start.octave) std::abort();

  // The same text from the settings it left behind is read the same way.
  const auto again = korvanta::parse_tune_text(text, after);
  if (!again || again->steps.size() != tune->steps.size()) std::abort();
  return 0;
}
