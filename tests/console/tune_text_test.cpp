/*
 * Checks that parse_tune_text turns a tune text into steps and end settings, and that note_divisor
 * gives the divisor of a letter in an octave. A note becomes two steps, a tone with its divisor
 * and then a silence with divisor 0. The settings reach a parse only through the TuneSettings
 * passed in and come back in the result, so a caller chains tunes by handing them on. A text with
 * one unknown command or bad number yields no result at all, not the notes before it.
 */
#include "console/tune_text.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace korvanta {

// Found by the test framework next to TuneStep, for readable failures.
void PrintTo(const TuneStep& step, std::ostream* out) {
  *out << "{" << step.divisor << " for " << step.duration_sound_ticks << "}";
}

namespace {

// At tempo 120 and length 64 a note has 139825 / 120 = 1165, / 64 = 18 ticks: 18 >> 3 = 2 of
// silence and the other 16 of tone.
std::vector<TuneStep> signal_tune_steps() {
  std::vector<TuneStep> steps;
  for (uint16_t divisor : std::initializer_list<uint16_t>{1129, 1004, 903, 847, 753, 677, 602}) {
    steps.push_back({divisor, 16});
    steps.push_back({0, 2});
  }
  return steps;
}

TEST(TuneText, SignalTuneIsSevenShortNotesInTheBackground) {
  // Case does not matter, and blanks may part a command from its letter or number. Inside a number
  // they are refused, as "L6 4" below shows.
  for (const char* text :
       {"MBT120L64CDEFGAB", "mbt120l64cdefgab", "Mb T120 L64 C D E F G A B", "M B T 120 L 64CDEFGAB"}) {
    auto tune = parse_tune_text(text, TuneSettings{});
    ASSERT_TRUE(tune) << text;
    EXPECT_EQ(tune->steps, signal_tune_steps()) << text;
    EXPECT_TRUE(tune->settings.background) << text;
    EXPECT_EQ(tune->settings.tempo_beats_per_minute, 120u) << text;
    EXPECT_EQ(tune->settings.note_length, 64u) << text;
  }
}

TEST(TuneText, NoteDivisorsOfOctavesZeroAndFour) {
  struct NoteCase {
    char letter;
    uint16_t octave_zero;
    uint16_t octave_four;
  };
  const NoteCase cases[] = {
      {'C', 18078, 1129}, {'D', 16070, 1004}, {'E', 14463, 903}, {'F', 13559, 847},
      {'G', 12052, 753},  {'A', 10847, 677},  {'B', 9642, 602},  {'c', 18078, 1129},
  };
  for (const NoteCase& c : cases) {
    // The octave 4 values are those of octave 0 shifted right by 4 and rounded down: 18078 / 16 =
    // 1129.
    EXPECT_EQ(note_divisor(c.letter, 0), c.octave_zero) << c.letter;
    EXPECT_EQ(note_divisor(c.letter, 4), c.octave_four) << c.letter;
  }
}

// Note lengths from tempo and length: whole = 139825 / tempo, note = whole /
// length, of which an eighth (shifted right by 3) is silence.
TEST(TuneText, NoteLengthFollowsTempoAndLength) {
  struct LengthCase {
    const char* text;
    uint32_t tone_ticks;
    uint32_t silence_ticks;
  };
  const LengthCase cases[] = {
      {"C", 255, 36},           // 1165 / 4 = 291 at the initial tempo 120, length 4
      {"T120L1C", 1020, 145},   // whole note 1165
      {"T32L1C", 3823, 546},    // slowest: 4369
      {"T255L64C", 7, 1},       // fastest: 548 / 64 = 8
      {"T60L8C", 255, 36},      // 2330 / 8 = 291
      {"T200L3C", 204, 29},     // 699 / 3 = 233
      {"T0120L004C", 255, 36},  // leading zeros
  };
  for (const LengthCase& c : cases) {
    auto tune = parse_tune_text(c.text, TuneSettings{});
    ASSERT_TRUE(tune) << c.text;
    // The silence is rounded down and the tone takes the rest, so no tick is lost: 291 >> 3 = 36,
    // and 291 - 36 = 255.
    std::vector<TuneStep> expected = {{1129, c.tone_ticks}, {0, c.silence_ticks}};
    EXPECT_EQ(tune->steps, expected) << c.text;
  }
}

TEST(TuneText, SettingsComeFromTheTuneBefore) {
  auto first = parse_tune_text("MBT60L16", TuneSettings{});
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->steps.empty());
  auto second = parse_tune_text("G", first->settings);
  ASSERT_TRUE(second);
  // 139825 / 60 = 2330, / 16 = 145: 127 of tone, 18 of silence.
  EXPECT_EQ(second->steps, (std::vector<TuneStep>{{753, 127}, {0, 18}}));
  EXPECT_TRUE(second->settings.background);
  EXPECT_EQ(second->settings.note_length, 16u);
}

TEST(TuneText, EmptyTextIsNoNotes) {
  for (const char* text : {"", "   "}) {
    auto tune = parse_tune_text(text, TuneSettings{});
    ASSERT_TRUE(tune) << '"' << text << '"';
    EXPECT_TRUE(tune->steps.empty());
    EXPECT_FALSE(tune->settings.background);
  }
}

TEST(TuneText, OtherCommandsAndBadNumbersAreRefused) {
  // The long number of the tempo group exceeds even 64 bits, so it must be refused rather than
  // wrap round into the range 32 to 255.
  const char* bad[] = {
      "X",    "H",    "MBT120L64CDEFGABX",
      "O4C",  "P4",   "N10",
      "<C",   ">C",  // other commands
      "C#",   "C+",   "C-",
      "C.",   "C4",   "T120L64C1",  // note suffixes
      "M",    "MF",   "MN",
      "MX",   "M1",  // modes
      "T",    "TC",   "T31",
      "T256", "T0",   "T99999999999999999999",  // tempo
      "L",    "LC",   "L0",
      "L65",  "L6 4", "T1 20",  // length
      "C\tD", "C,D",  "\xE1",   // stray characters
  };
  for (const char* text : bad) {
    EXPECT_FALSE(parse_tune_text(text, TuneSettings{})) << '"' << text << '"';
  }
  // The edges of the ranges are accepted.
  for (const char* text : {"T32", "T255", "L1", "L64"}) {
    EXPECT_TRUE(parse_tune_text(text, TuneSettings{})) << text;
  }
}

TEST(TuneText, LongTextParsesWhole) {
  std::string text = "MBT255L64";
  // i % 7 runs through A to G, so each letter is a note of two steps: 32000 notes give 64000.
  for (int i = 0; i < 32000; ++i) text += static_cast<char>('A' + i % 7);
  auto tune = parse_tune_text(text, TuneSettings{});
  ASSERT_TRUE(tune);
  EXPECT_EQ(tune->steps.size(), 64000u);
  text += 'Z';
  EXPECT_FALSE(parse_tune_text(text, TuneSettings{}));
}

}  // namespace
}  // namespace korvanta
