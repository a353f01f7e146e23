/*
 * Feeds hand-built SDL events to WindowKeys and checks the PC keystrokes that come out. Each event
 * goes through handle, which appends what it decodes to a vector, and strokes drops the
 * modifier-only entries where a test counts keystrokes. One key can arrive twice, as a key event
 * and as a text event, so the tests pin down that just one of the two makes the keystroke. The
 * table tests start each case with a fresh WindowKeys, while the shift-flag test sends its whole
 * sequence through one object, so there the order of the steps matters.
 */
#include "frontends/window/window_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// `mod` is the modifier state SDL reports with the event, so a case can say that Shift is held
// without sending a Shift press first.
SDL_Event key_event(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.repeat = repeat ? 1 : 0;
  // Filled by position: scan code, key symbol, modifiers, and SDL's unused last field.
  event.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
  return event;
}

SDL_Event text_event(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // SDL's text field is a fixed array inside the event; snprintf cuts longer text to fit and
  // always ends it with a zero.
  std::snprintf(event.text.text, sizeof event.text.text, "%s", utf8);
  return event;
}

// The keystrokes (not the modifier-only events) among `keys`.
std::vector<DecodedKey> strokes(const std::vector<DecodedKey>& keys) {
  std::vector<DecodedKey> found;
  for (const DecodedKey& key : keys) {
    if (!key.modifier_only) found.push_back(key);
  }
  return found;
}

// `word` has the scan code in its high byte and the character in its low byte: Enter's 0x1C0D is
// scan code 1Ch with carriage return 0Dh, and F1's 0x3B00 has no character. A `break_vector` of 0
// means the key is no break key.
struct WindowKeyCase {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  Uint16 mod;
  uint16_t word;
  uint8_t break_vector;
};

// The BIOS words of the PC keyboard for keys that are no plain character.
constexpr WindowKeyCase kWindowKeys[] = {
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B00, 0},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, 0x5400, 0},
    {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_RCTRL, 0x5E00, 0},
    {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, 0x6800, 0},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 0x8600, 0},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x4800, 0},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, 0x7300, 0},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, 0x4700, 0},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, 0x5300, 0},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C0D, 0},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x1C0D, 0},
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x011B, 0},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0x0E08, 0},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_RSHIFT, 0x0F00, 0},
    {"Alt+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D00, 0},
    {"Alt+Shift+X", SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LSHIFT, 0x2D00, 0},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, 0x7800, 0},
    {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, 0x1E01, 0},
    {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, 0x2E03, kVectorCtrlC},
    {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, 0x0000, kVectorCtrlBreak},
    {"keypad 7, Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0x4737, 0},
    {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, 0x4700, 0},
};

TEST(WindowKeys, KeysWithoutACharacterGiveThePcWords) {
  for (const WindowKeyCase& item : kWindowKeys) {
    // A new object for each case, so that no modifier or pending text of one row reaches the next.
    WindowKeys keys;
    std::vector<DecodedKey> out;
    keys.handle(key_event(SDL_KEYDOWN, item.scancode, item.sym, item.mod), out);
    auto found = strokes(out);
    // Must stop the test here: found[0] below needs an element.
    ASSERT_EQ(found.size(), 1u) << item.name;
    EXPECT_EQ(found[0].key.word(), item.word) << item.name;
    EXPECT_EQ(found[0].break_vector, item.break_vector) << item.name;
    EXPECT_EQ(found[0].kind, KeyEventKind::kPress) << item.name;
  }
}

// The word is laid out as in the key table: "@" is 0x0340, scan code 03h and character 40h.
struct TextCase {
  const char* text;
  uint16_t word;
};

// Characters as the layout types them: the cp437 byte, the scan code of the
// key that types it (German letters where the German keyboard has them).
constexpr TextCase kTexts[] = {
    {"a", 0x1E61},        {"A", 0x1E41}, {"1", 0x0231}, {" ", 0x3920}, {"@", 0x0340}, {"\xC3\xA4", 0x2884},  // ä
    {"\xC3\x9F", 0x0CE1},                                                                                    // ß
};

TEST(WindowKeys, TextEventsGiveTheCharacterWithItsScanCode) {
  for (const TextCase& item : kTexts) {
    WindowKeys keys;
    std::vector<DecodedKey> out;
    keys.handle(text_event(item.text), out);
    ASSERT_EQ(strokes(out).size(), 1u) << item.text;
    // Reads the unfiltered list, so the keystroke has to be the first event the text gives.
    EXPECT_EQ(out[0].key.word(), item.word) << item.text;
  }
}

// Sends the key event and then its text, the order in which SDL reports them, and counts the
// keystrokes of both together: 2 would be a doubled key, 0 a lost one.
TEST(WindowKeys, AKeyIsStoredOnceWhetherItsTextFollowsOrNot) {
  struct Press {
    const char* name;
    SDL_Event down;
    const char* text;
    size_t strokes;
  };
  const Press kPresses[] = {
      // The key event is the character key's; its text makes the keystroke.
      {"a", key_event(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE), "a", 1},
      // The keypad's key event makes it; its text is the same key.
      {"keypad 7", key_event(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM), "7", 1},
      // Alt+X comes from the key event; the layout's "x" text is dropped.
      {"Alt+X", key_event(SDL_KEYDOWN, SDL_SCANCODE_X, SDLK_x, KMOD_LALT), "x", 1},
      // AltGr (the right Alt) types the layout's character.
      {"AltGr+Q", key_event(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q, KMOD_RALT), "@", 1},
      {"repeated a", key_event(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true), "a", 1},
  };
  for (const Press& press : kPresses) {
    WindowKeys keys;
    std::vector<DecodedKey> out;
    keys.handle(press.down, out);
    keys.handle(text_event(press.text), out);
    EXPECT_EQ(strokes(out).size(), press.strokes) << press.name;
  }
}

// The modifiers in each step are those after the event: the left Shift's key-up carries the right
// Shift alone. Losing the focus must clear Shift, Ctrl and Alt at once, though no key-up for them
// is passed in.
TEST(WindowKeys, ShiftFlagsFollowTheKeysHeld) {
  struct Step {
    SDL_Event event;
    uint8_t flags;
  };
  // Filled in before the table, which takes a copy of it.
  SDL_Event lost_focus{};
  lost_focus.type = SDL_WINDOWEVENT;
  lost_focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  const Step kSteps[] = {
      {key_event(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), kShiftLeft},
      {key_event(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_SHIFT), kShiftLeft | kShiftRight},
      {key_event(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_RSHIFT), kShiftRight},
      {key_event(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RSHIFT | KMOD_RCTRL), kShiftRight | kShiftCtrl},
      {key_event(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RSHIFT | KMOD_RCTRL | KMOD_RALT),
       kShiftRight | kShiftCtrl | kShiftAlt},
      {lost_focus, 0},
  };
  // One object for all steps, since each builds on the keys still held from the step before.
  WindowKeys keys;
  int step = 0;
  for (const Step& item : kSteps) {
    std::vector<DecodedKey> out;
    keys.handle(item.event, out);
    EXPECT_EQ(keys.shift_flags(), item.flags) << "step " << step;
    // back() on an empty vector is undefined, so a step without an event ends the test.
    ASSERT_FALSE(out.empty()) << "step " << step;
    EXPECT_TRUE(out.back().modifier_only) << "step " << step;
    EXPECT_EQ(out.back().shift_flags, item.flags) << "step " << step;
    ++step;
  }
}

// The Ctrl press leaves a modifier-only entry in `out`, so the check goes through strokes. Ctrl+C
// gets its keystroke from the key event, as the table above has it; taking the text too would add
// a plain "c".
TEST(WindowKeys, TextWhileCtrlIsHeldIsNoKeystroke) {
  WindowKeys keys;
  std::vector<DecodedKey> out;
  keys.handle(key_event(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL), out);
  keys.handle(text_event("c"), out);
  EXPECT_TRUE(strokes(out).empty());
}

}  // namespace
}  // namespace korvanta
