#include "frontends/web/page_message.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

struct GoodCase {
  const char* text;
  PageMessageKind kind;
  const char* code;
  char32_t typed;
  uint8_t modifiers;
  bool repeat;
  bool focused;
};

constexpr GoodCase kGood[] = {
    {"d KeyA 61 0 0", PageMessageKind::key_down, "KeyA", U'a', 0, false, false},
    {"d KeyA 41 1 1", PageMessageKind::key_down, "KeyA", U'A', kPageShiftLeft, true, false},
    {"d Quote e4 0 0", PageMessageKind::key_down, "Quote", U'\u00e4', 0, false, false},
    {"d F1 - 0 0", PageMessageKind::key_down, "F1", 0, 0, false, false},
    {"d Digit2 10ffff 63 0", PageMessageKind::key_down, "Digit2", 0x10FFFF, kPageModifierBits, false, false},
    {"u ShiftLeft 0", PageMessageKind::key_up, "ShiftLeft", 0, 0, false, false},
    {"u ControlLeft 4", PageMessageKind::key_up, "ControlLeft", 0, kPageCtrl, false, false},
    {"f 1", PageMessageKind::focus, "", 0, 0, false, true},
    {"f 0", PageMessageKind::focus, "", 0, 0, false, false},
};

TEST(PageMessage, GoodMessagesAreReadFieldByField) {
  for (const GoodCase& c : kGood) {
    SCOPED_TRACE(c.text);
    auto message = parse_page_message(c.text);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, c.kind);
    EXPECT_EQ(message->code, c.code);
    EXPECT_EQ(message->typed, c.typed);
    EXPECT_EQ(message->modifiers, c.modifiers);
    EXPECT_EQ(message->repeat, c.repeat);
    EXPECT_EQ(message->focused, c.focused);
  }
}

constexpr const char* kBadMessages[] = {
    "",                                            // nothing
    "x",                                           // no such message
    "f",                                           // a field missing
    "f 2",                                         // focus is 0 or 1
    "f 1 ",                                        // a blank at the end
    " f 1",                                        // a blank at the start
    "f  1",                                        // two blanks
    "d KeyA 61 0",                                 // repeat missing
    "d KeyA 61 0 0 0",                             // a field too many
    "d KeyA 61 64 0",                              // a modifier bit that does not exist
    "d KeyA 61 -1 0",                              // a negative number
    "d KeyA 61 0 2",                               // repeat is 0 or 1
    "d KeyA 0 0 0",                                // the character 0
    "d KeyA d800 0 0",                             // a lone surrogate
    "d KeyA 110000 0 0",                           // beyond Unicode
    "d KeyA +61 0 0",                              // a sign
    "d KeyA 0000061 0 0",                          // more than six hex digits
    "d KeyA 6g 0 0",                               // not hex
    "d Key-A 61 0 0",                              // a code with a character no code has
    "d Key\xc3\xa4 61 0 0",                        // a code that is not ASCII
    "d ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefg 61 0 0",  // a code of 33 characters
    "u KeyA",                                      // modifiers missing
    "u KeyA 1x",                                   // not decimal
};

TEST(PageMessage, BadMessagesAreRefused) {
  for (const char* text : kBadMessages) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_page_message(text));
  }
}

TEST(PageMessage, AMessageOverTheLimitIsRefusedBeforeItIsRead) {
  std::string text = "f 1";
  text.resize(kPageMessageLimitBytes + 1, ' ');
  EXPECT_FALSE(parse_page_message(text));
  EXPECT_FALSE(parse_page_message(std::string_view("f 1\0", 4)));
}

}  // namespace
}  // namespace korvanta
