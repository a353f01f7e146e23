/*
 * Checks how PageKeys turns the key and focus messages of a web page into DecodedKey events. The
 * table test gives each key to a new PageKeys and compares the BIOS word and break vector; the
 * other tests send several messages to one object, which remembers the modifiers held between
 * calls. Events are appended to `out`, so sizes and indexes there count from the start of a test.
 * An event marked modifier_only brings shift flags but no key.
 */
#include "frontends/web/page_keys.h"

#include <gtest/gtest.h>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// `code` names the physical key and `typed` is the character the layout gives for it, 0 when the
// message brings none. `modifiers` already includes the key itself when that is a modifier.
PageMessage down(const char* code, char32_t typed, uint8_t modifiers, bool repeat = false) {
  PageMessage message;
  message.kind = PageMessageKind::key_down;
  message.code = code;
  message.typed = typed;
  message.modifiers = modifiers;
  message.repeat = repeat;
  return message;
}

// `modifiers` is what is still held after the release: up("ShiftLeft", kPageCtrl) leaves Ctrl
// down.
PageMessage up(const char* code, uint8_t modifiers) {
  PageMessage message;
  message.kind = PageMessageKind::key_up;
  message.code = code;
  message.modifiers = modifiers;
  return message;
}

// One key press and what must come of it. For "a" the scan code 0x1E and the character 0x61 make
// the word 0x1E61; a key without a character, such as F1, has 0 in the low byte: 0x3B00.
struct PageKeyCase {
  const char* name;
  const char* code;
  char32_t typed;
  uint8_t modifiers;
  uint16_t word;  // scan code << 8 | character
  // 0 for a key that is no break key. Ctrl+C has both a vector and a word, 0x2E03, while
  // Ctrl+Break has a vector and the word 0.
  uint8_t break_vector;
};

// The BIOS words of the PC keyboard, as the window gives them for the same keys.
constexpr PageKeyCase kPageKeys[] = {
    {"F1", "F1", 0, 0, 0x3B00, 0},
    {"Shift+F1", "F1", 0, kPageShiftLeft, 0x5400, 0},
    {"Ctrl+F1", "F1", 0, kPageCtrl, 0x5E00, 0},
    {"Alt+F1", "F1", 0, kPageAltLeft, 0x6800, 0},
    {"F12", "F12", 0, 0, 0x8600, 0},
    {"Up", "ArrowUp", 0, 0, 0x4800, 0},
    {"Ctrl+Left", "ArrowLeft", 0, kPageCtrl, 0x7300, 0},
    {"Home", "Home", 0, 0, 0x4700, 0},
    {"Delete", "Delete", 0, 0, 0x5300, 0},
    {"Enter", "Enter", U'\r', 0, 0x1C0D, 0},
    {"keypad Enter", "NumpadEnter", 0, 0, 0x1C0D, 0},
    {"Escape", "Escape", 0, 0, 0x011B, 0},
    {"Backspace", "Backspace", 0, 0, 0x0E08, 0},
    {"Tab", "Tab", 0, 0, 0x0F09, 0},
    {"a", "KeyA", U'a', 0, 0x1E61, 0},
    {"A with Shift", "KeyA", U'A', kPageShiftLeft, 0x1E41, 0},
    {"1", "Digit1", U'1', 0, 0x0231, 0},
    {"Ctrl+C", "KeyC", U'c', kPageCtrl, 0x2E03, kVectorCtrlC},
    {"Ctrl+Shift+C", "KeyC", U'C', kPageCtrl | kPageShiftRight, 0x2E03, kVectorCtrlC},
    {"Ctrl+Break", "Pause", 0, kPageCtrl, 0x0000, kVectorCtrlBreak},
    {"Ctrl+Break named Cancel", "Cancel", 0, kPageCtrl, 0x0000, kVectorCtrlBreak},
    {"Alt+X", "KeyX", U'x', kPageAltLeft, 0x2D00, 0},
    {"keypad 7 with Num Lock", "Numpad7", U'7', kPageNumLock, 0x4737, 0},
    {"keypad 7 without Num Lock", "Numpad7", 0, 0, 0x4700, 0},
    {"keypad minus", "NumpadSubtract", U'-', kPageNumLock, 0x4A2D, 0},
};

TEST(PageKeys, KeysBecomeTheBiosWordsOfThePcKeyboard) {
  for (const PageKeyCase& c : kPageKeys) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so that modifiers remembered from one row cannot affect the
    // next.
    PageKeys keys;
    std::vector<DecodedKey> out;
    keys.handle(down(c.code, c.typed, c.modifiers), out);
    // Modifiers that arrive with a key must not make an event of their own: Shift+F1 is one event,
    // not two.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].modifier_only);
    EXPECT_EQ(out[0].key.word(), c.word);
    EXPECT_EQ(out[0].break_vector, c.break_vector);
  }
}

TEST(PageKeys, CharactersComeFromTheLayoutAndAltGrTypesThem) {
  PageKeys keys;
  std::vector<DecodedKey> out;
  // A German keyboard's ä, and AltGr+Q typing @: characters, not Alt keys.
  keys.handle(down("Quote", U'\u00e4', 0), out);
  keys.handle(down("KeyQ", U'@', kPageAltRight), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].key.word() & 0xFF, 0x84);  // ä in code page 437
  // Just the low byte, the character, is compared. AltGr is held here, yet the key must not become
  // an Alt word with character 0, as Alt+X does in the table.
  EXPECT_EQ(out[1].key.word() & 0xFF, '@');
  EXPECT_FALSE(out[1].modifier_only);
}

TEST(PageKeys, ModifierKeysMoveTheShiftFlagsDownAndUp) {
  PageKeys keys;
  std::vector<DecodedKey> out;
  keys.handle(down("ShiftLeft", 0, kPageShiftLeft), out);
  keys.handle(down("ControlRight", 0, kPageShiftLeft | kPageCtrl), out);
  keys.handle(up("ShiftLeft", kPageCtrl), out);
  keys.handle(up("ControlRight", 0), out);
  ASSERT_EQ(out.size(), 4u);
  // The flags expected after each message: Shift down, Ctrl added, Shift let go with Ctrl still
  // held, then nothing. The right Ctrl key sets the same kShiftCtrl bit.
  const uint8_t flags[] = {kShiftLeft, kShiftLeft | kShiftCtrl, kShiftCtrl, 0};
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(out[i].modifier_only);
    EXPECT_EQ(out[i].shift_flags, flags[i]);
  }
  EXPECT_EQ(out[1].kind, KeyEventKind::kPress);
  EXPECT_EQ(out[2].kind, KeyEventKind::kRelease);
}

TEST(PageKeys, ARepeatIsARepeatAndAKeyWithoutAWordOnlyMovesTheFlags) {
  PageKeys keys;
  std::vector<DecodedKey> out;
  keys.handle(down("KeyA", U'a', 0, true), out);
  // A key the PC keyboard does not have still yields an event, but one that carries only the
  // flags.
  keys.handle(down("MetaLeft", 0, 0), out);
  keys.handle(down("KeyE", U'\u20ac', kPageAltRight), out);  // € has no code page 437 byte
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].kind, KeyEventKind::kRepeat);
  EXPECT_TRUE(out[1].modifier_only);
  EXPECT_TRUE(out[2].modifier_only);
  // With no character to type, the held AltGr shows up as plain Alt in the flags.
  EXPECT_EQ(out[2].shift_flags, kShiftAlt);
}

TEST(PageKeys, LosingTheFocusOrThePageLetsGoOfEveryModifier) {
  PageKeys keys;
  std::vector<DecodedKey> out;
  keys.handle(down("AltLeft", 0, kPageAltLeft), out);
  PageMessage blur;
  blur.kind = PageMessageKind::focus;
  blur.focused = false;
  // A key let go while another window has the focus sends the page no key_up, so losing the focus
  // has to release the held Alt itself.
  keys.handle(blur, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].shift_flags, 0);
  EXPECT_TRUE(out[1].modifier_only);
  // Nothing held: nothing to tell.
  keys.release_all(out);
  // The blur already released Alt, so release_all adds no event and the count stays at 2.
  EXPECT_EQ(out.size(), 2u);
  keys.handle(down("ShiftRight", 0, kPageShiftRight), out);
  keys.release_all(out);
  // Shift going down is the third event and its release by release_all the fourth.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3].shift_flags, 0);
}

}  // namespace
}  // namespace korvanta
