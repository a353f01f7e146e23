// Tune texts as the programs write them for the PC speaker: "MB" (play in
// the background), "T" tempo, "L" note length and the notes "A" to "G" of the
// current octave, letters in either case. The text is read whole before a
// single note sounds, so a bad text queues nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvanta {

// What a tune text leaves behind for the next one of the same program.
struct TuneSettings {
  uint32_t tempo_beats_per_minute = 120;  // 32-255; a beat is a quarter note
  uint32_t note_length = 4;               // 1-64: a note lasts 1/n of a whole one
  uint32_t octave = 4;
  bool background = false;  // "MB": the call returns once queued
};

// One tone queue entry: a timer divisor (0 for a silence) and its length.
struct TuneStep {
  uint16_t divisor;
  uint32_t duration_sound_ticks;
  bool operator==(const TuneStep&) const = default;
};

struct ParsedTune {
  std::vector<TuneStep> steps;  // a note gives its tone, then its silence
  TuneSettings settings;        // in force after the text
};

inline constexpr uint32_t kTempoMin = 32;
inline constexpr uint32_t kTempoMax = 255;
inline constexpr uint32_t kNoteLengthMin = 1;
inline constexpr uint32_t kNoteLengthMax = 64;
// Sound-clock ticks of a whole note at one beat per minute.
inline constexpr uint32_t kWholeNoteTicksAtOneBeat = 139825;

// Reads `text` from left to right starting from `start`. Blanks between
// commands and between a command letter and its number are skipped.
// Returns nullopt for any other command letter or character, a missing
// number or a number out of range.
std::optional<ParsedTune> parse_tune_text(std::string_view text, const TuneSettings& start);

// The timer divisor of note `letter` ('A'-'G', either case) in `octave`.
uint16_t note_divisor(char letter, uint32_t octave);

}  // namespace korvanta
