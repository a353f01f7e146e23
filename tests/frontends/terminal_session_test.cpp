/*
 * Checks how the terminal frontend finds out what a terminal can do, carries its set-up across an
 * exec and takes it back at the end. The probe tests feed ready-made replies to the parser and
 * search the questions for what they must and must not hold. The marker test turns a filled marker
 * into text and back, and the last test compares the bytes for entering with those for leaving. No
 * terminal is opened; all of it works on strings and values.
 */
#include "frontends/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frontends/terminal/terminal_probe.h"

namespace korvanta {
namespace {

TEST(TerminalProbe, AnswersAreToldApartFromKeysTypedMeanwhile) {
  struct Case {
    const char* bytes;
    std::optional<uint32_t> kitty_flags;
    bool kitty_graphics, sixel, device_attributes;
    const char* typed;
  };
  // CSI ? flags u answers the keyboard question, and CSI ? ... c gives the device attributes,
  // where parameter 4 stands for sixel. Parameters must be compared whole: 62;4;22 has sixel,
  // 64;14;22 has not. Flags of 0 are an answer too, unlike nullopt.
  const Case kCases[] = {
      {"\x1b[?0u\x1b_Gi=31;OK\x1b\\\x1b[?62;4;22c", 0u, true, true, true, ""},
      {"\x1b[?9u\x1b[?64;14;22c", 9u, false, false, true, ""},
      {"a\x1b[?1;2c", std::nullopt, false, false, true, "a"},
      {"x\x1b[A\x1b_Gi=31;ENOENT:no such file\x1b\\\x1b[?62c", std::nullopt, false, false, true, "x\x1b[A"},
      {"\x1b\x1b"
       "b\x1b[?62c",
       std::nullopt, false, false, true,
       "\x1b\x1b"
       "b"},
      {"q\x1b[?6", std::nullopt, false, false, false, "q\x1b[?6"},
      {"\x1b", std::nullopt, false, false, false, "\x1b"},
      // An ESC cuts an answer off: the unfinished CSI is typed ahead, and
      // inside the graphics answer Alt+1 was typed and no OK came.
      {"\x1b[?6\x1b[?62;4c", std::nullopt, false, true, true, "\x1b[?6"},
      {"\x1b_Gi=3\x1b"
       "1;OK\x1b\\\x1b[?62c",
       std::nullopt, false, false, true,
       "\x1b"
       "1;OK\x1b\\"},
  };
  for (const Case& item : kCases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(item.bytes)));
    ProbeReplyParser parser;
    parser.feed(item.bytes);
    EXPECT_EQ(parser.replies().kitty_keyboard_flags, item.kitty_flags);
    EXPECT_EQ(parser.replies().kitty_graphics, item.kitty_graphics);
    EXPECT_EQ(parser.replies().sixel, item.sixel);
    EXPECT_EQ(parser.replies().device_attributes, item.device_attributes);
    // Whatever is not an answer has to come back byte for byte and in order, or keys typed during
    // the probe would be lost.
    EXPECT_EQ(parser.take_typed_ahead(), item.typed);
  }
}

// No kitty graphics query in a multiplexer's pane, where it would become
// the pane's title; the other questions stay.
TEST(TerminalProbe, AMultiplexersPaneGetsNoGraphicsQuery) {
  struct Case {
    const char* tmux;
    const char* term;
    bool multiplexer;
  };
  // Either variable is enough. A filled TMUX decides even beside TERM=xterm-256color, while an
  // empty one counts as not set.
  constexpr Case kCases[] = {
      {"/tmp/tmux-0/default,123,0", "xterm-256color", true},
      {nullptr, "tmux-256color", true},
      {nullptr, "screen", true},
      {nullptr, "screen.xterm-256color", true},
      {"", "xterm-kitty", false},
      {nullptr, "xterm-256color", false},
      {nullptr, nullptr, false},
  };
  for (const Case& item : kCases) {
    EXPECT_EQ(under_terminal_multiplexer(item.tmux, item.term), item.multiplexer)
        << (item.tmux ? item.tmux : "(no TMUX)") << " " << (item.term ? item.term : "(no TERM)");
  }
  const std::string in_pane = probe_questions(true);
  EXPECT_EQ(in_pane.find("\x1b_"), std::string::npos) << "an APC string";
  EXPECT_NE(in_pane.find(kQueryKittyKeyboard), std::string::npos);
  // Terminals reply in the order they were asked, so once this answer arrives no earlier one is
  // still to come.
  EXPECT_TRUE(in_pane.ends_with(kQueryDeviceAttributes)) << "answered last by every terminal";
  EXPECT_NE(probe_questions(false).find(kQueryKittyGraphics), std::string::npos);
}

TEST(TerminalMarker, CarriesTheSetUpAcrossAnExec) {
  TerminalMarker marker;
  marker.pid = 4242;
  marker.features = {.true_colour = true, .kitty_keyboard = true, .sixel = true};
  marker.real_stderr_fd = 10;
  // Fills every byte of the structure, padding included, with a known value, so that the memcmp
  // below can compare all of it.
  std::memset(&marker.original, 0xA5, sizeof marker.original);
  marker.original.c_lflag = ICANON | ECHO | ISIG;

  auto decoded = decode_terminal_marker(encode_terminal_marker(marker));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pid, 4242);
  EXPECT_EQ(decoded->features, marker.features);
  EXPECT_EQ(decoded->real_stderr_fd, 10);
  EXPECT_EQ(std::memcmp(&decoded->original, &marker.original, sizeof marker.original), 0);

  const std::string good = encode_terminal_marker(marker);
  // Apart from the empty text and the lone pid, each is the good marker with one thing spoiled:
  // the pid replaced by 0, the feature field by kx, the end cut by two characters, or the last
  // character turned into g, which is no hexadecimal digit.
  const std::string kBad[] = {"",
                              "4242",
                              "0" + good.substr(4),
                              "4242:kx:10:" + good.substr(good.rfind(':') + 1),
                              good.substr(0, good.size() - 2),
                              good.substr(0, good.size() - 1) + "g"};
  for (const std::string& text : kBad) EXPECT_FALSE(decode_terminal_marker(text)) << text;
}

TEST(TerminalSetUp, WhatTheFrontendTurnsOnItTurnsOffAgain) {
  struct Pair {
    const char* on;
    const char* off;
  };
  // In order: the alternate screen, the kitty keyboard flags, modifyOtherKeys, automatic line wrap
  // switched off, and the cursor hidden.
  constexpr Pair kPairs[] = {
      {"\x1b[?1049h", "\x1b[?1049l"}, {"\x1b[>31u", "\x1b[<u"},   {"\x1b[>4;2m", "\x1b[>4m"},
      {"\x1b[?7l", "\x1b[?7h"},       {"\x1b[?25l", "\x1b[?25h"},
  };
  const TerminalFeatures kTerminals[] = {
      {.kitty_keyboard = true, .kitty_graphics = true}, {.modify_other_keys = true}, {.linux_console = true}};
  for (const TerminalFeatures& features : kTerminals) {
    const std::string enter = terminal_enter_bytes(features);
    const std::string leave = terminal_leave_bytes(features);
    for (const Pair& pair : kPairs) {
      // Which sequences are sent depends on the features, so a pair counts only if this terminal
      // had it turned on.
      if (enter.find(pair.on) == std::string::npos) continue;
      EXPECT_NE(leave.find(pair.off), std::string::npos) << ::testing::PrintToString(std::string(pair.off));
    }
    // The kitty stack belongs to the alternate screen: popped before leaving it.
    if (features.kitty_keyboard) {
      EXPECT_LT(leave.find("\x1b[<u"), leave.find("\x1b[?1049l"));
    }
    // Deletes the images the terminal holds, and must go only to one that knows kitty graphics.
    EXPECT_EQ(features.kitty_graphics, leave.find("\x1b_Ga=d") != std::string::npos);
  }
}

}  // namespace
}  // namespace korvanta
