#include "frontends/headless/key_names.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

struct NameCase {
  std::string_view name;
  uint8_t character;
  uint8_t scan_code;
  uint8_t held;
  uint8_t break_vector;
};

// What the PC's BIOS stores for each key: the character code (0 for keys
// without one) and the scan code of the key.
constexpr NameCase kNames[] = {
    {"c", 'c', 0x2E, 0, 0},
    {"C", 'C', 0x2E, 0, 0},
    {"1", '1', 0x02, 0, 0},
    {"/", '/', 0x35, 0, 0},
    {"Enter", 13, 0x1C, 0, 0},
    {"enter", 13, 0x1C, 0, 0},
    {"Escape", 27, 0x01, 0, 0},
    {"Tab", 9, 0x0F, 0, 0},
    {"Space", ' ', 0x39, 0, 0},
    {"BSpace", 8, 0x0E, 0, 0},
    {"F1", 0, 59, 0, 0},
    {"F10", 0, 68, 0, 0},
    {"F11", 0, 0x85, 0, 0},
    {"F12", 0, 0x86, 0, 0},
    {"Up", 0, 0x48, 0, 0},
    {"Down", 0, 0x50, 0, 0},
    {"Left", 0, 0x4B, 0, 0},
    {"Right", 0, 0x4D, 0, 0},
    {"Home", 0, 0x47, 0, 0},
    {"End", 0, 0x4F, 0, 0},
    {"PageUp", 0, 0x49, 0, 0},
    {"NPage", 0, 0x51, 0, 0},
    {"Insert", 0, 0x52, 0, 0},
    {"DC", 0, 0x53, 0, 0},
    {"C-a", 1, 0x1E, kShiftCtrl, 0},
    {"C-X", 24, 0x2D, kShiftCtrl, 0},
    {"C-c", 3, 0x2E, kShiftCtrl, kVectorCtrlC},
    {"C-Break", 0, 0, kShiftCtrl, kVectorCtrlBreak},
    {"M-x", 0, 0x2D, kShiftAlt, 0},
    {"M-1", 0, 0x78, kShiftAlt, 0},
};

TEST(KeyNames, GiveWhatThePcKeyboardGives) {
  for (const auto& item : kNames) {
    auto key = parse_key_name(item.name);
    ASSERT_TRUE(key) << item.name;
    EXPECT_EQ(key->stroke.character, item.character) << item.name;
    EXPECT_EQ(key->stroke.scan_code, item.scan_code) << item.name;
    EXPECT_EQ(key->held_shift_flags, item.held) << item.name;
    EXPECT_EQ(key->break_vector, item.break_vector) << item.name;
  }
}

TEST(KeyNames, RefuseWhatNamesNoKey) {
  constexpr std::string_view kBad[] = {
      "",    "Entr", "EnterX", "F0",  "F13",  "F01",  "F1x",  "C-",
      "C-1", "C-ab", "M-",     "M-!", "M-xy", "\x01", "\x7F", "\xC3\xA4" /* ä in UTF-8 */,
  };
  for (auto name : kBad) EXPECT_FALSE(parse_key_name(name)) << "'" << name << "'";
}

// A word that is no key name is typed as its characters, as tmux's
// send-keys types it; a key name keeps its meaning.
TEST(KeyWords, AWordThatNamesNoKeyTypesItsCharacters) {
  struct WordCase {
    std::string_view word;
    std::vector<uint16_t> words;
  };
  const WordCase kWords[] = {
      {"EXIT", {0x1245, 0x2D58, 0x1749, 0x1454}},  // E X I T with their keys' scan codes
      {"Enter", {0x1C0D}},
      {"Entr", {0x1245, 0x316E, 0x1474, 0x1372}},
      {"F13", {0x2146, 0x0231, 0x0433}},
      {"C-ab", {0x2E43, 0x0C2D, 0x1E61, 0x3062}},
      {"a:b", {0x1E61, 0x273A, 0x3062}},
      {"x", {0x2D78}},
  };
  for (const auto& item : kWords) {
    auto keys = parse_key_word(item.word);
    ASSERT_TRUE(keys) << item.word;
    std::vector<uint16_t> words;
    for (const auto& key : *keys) words.push_back(key.stroke.word());
    EXPECT_EQ(words, item.words) << item.word;
  }
}

TEST(KeyWords, AWordWithACharacterNoKeyTypesIsRefused) {
  constexpr std::string_view kBad[] = {"", "\x01", "ab\x7F", "F\xC3\xB6o" /* Föo in UTF-8 */};
  for (auto word : kBad) EXPECT_FALSE(parse_key_word(word)) << "'" << word << "'";
}

}  // namespace
}  // namespace korvanta
