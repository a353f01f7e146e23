/*
 * Reads the launch settings from a map that stands in for the process environment, and checks the
 * frontend, clock, machine and messages they lead to. The returned string is empty on success and
 * holds one line for a value that cannot be used. A choice that is valid but cannot be met here is
 * no error: the headless frontend takes over and a line goes into the notices.
 */
#include "frontends/launch_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace korvanta {
namespace {

using Environment = std::map<std::string, std::string>;

// The lookup gives null for an unset variable, as getenv does. The pointers it hands out lead into
// the map, which must stay unchanged during the call.
std::string read_settings(const Environment& environment, HostTerminal host, LaunchSettings& settings) {
  return read_launch_settings(
      [&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      host, settings);
}

// The first value is for stdin, the second for stdout.
constexpr HostTerminal kPipes{false, false};
constexpr HostTerminal kTerminal{true, true};

const Environment kXterm = {{"TERM", "xterm-256color"}};

TEST(LaunchSettings, PipesGetTheHeadlessFrontendOnAVirtualClock) {
  // Stdin decides here: once it is no terminal, a terminal on stdout makes no difference and calls
  // for no notice.
  constexpr HostTerminal kHalfTerminal[] = {{false, false}, {false, true}};
  for (auto host : kHalfTerminal) {
    LaunchSettings settings;
    EXPECT_EQ(read_settings(kXterm, host, settings), "");
    EXPECT_EQ(settings.machine.frontend, FrontendKind::headless) << host.stdin_is_terminal;
    EXPECT_EQ(settings.machine.clock, ClockMode::virtual_time);
    EXPECT_TRUE(settings.notices.empty());
  }
}

// Someone typing at a terminal whose output is redirected is told how the
// keys are read, in one line.
TEST(LaunchSettings, KeysFromATerminalWithStdoutElsewhereAreExplainedInOneLine) {
  LaunchSettings settings;
  EXPECT_EQ(read_settings(kXterm, {true, false}, settings), "");
  EXPECT_EQ(settings.machine.frontend, FrontendKind::headless);
  // Asserted, not expected, because the next lines index the list.
  ASSERT_EQ(settings.notices.size(), 1u);
  EXPECT_NE(settings.notices[0].find("key names"), std::string::npos) << settings.notices[0];
  EXPECT_EQ(settings.notices[0].find('\n'), std::string::npos);
}

TEST(LaunchSettings, ATerminalWithoutCursorAddressingIsNotUsedAndTheLineSaysWhatCanBe) {
  // A TERM that is "dumb", unset or empty counts the same, and asking for the terminal frontend by
  // name does not override it. The notice has to name the cause, TERM, and both ways out.
  const Environment kDumb[] = {
      {{"TERM", "dumb"}}, {}, {{"TERM", ""}}, {{"TERM", "dumb"}, {"KORVANTA_FRONTEND", "terminal"}}};
  for (const auto& environment : kDumb) {
    LaunchSettings settings;
    EXPECT_EQ(read_settings(environment, kTerminal, settings), "");
    EXPECT_EQ(settings.machine.frontend, FrontendKind::headless);
    ASSERT_EQ(settings.notices.size(), 1u);
    const std::string& line = settings.notices[0];
    EXPECT_NE(line.find("TERM"), std::string::npos) << line;
    EXPECT_NE(line.find("window"), std::string::npos) << line;
    EXPECT_NE(line.find("headless"), std::string::npos) << line;
  }
}

TEST(LaunchSettings, ATerminalGetsTheTerminalFrontendOnARealClock) {
  LaunchSettings settings;
  EXPECT_EQ(read_settings(kXterm, kTerminal, settings), "");
  EXPECT_EQ(settings.machine.frontend, FrontendKind::terminal);
  EXPECT_EQ(settings.machine.clock, ClockMode::real);
  EXPECT_TRUE(settings.notices.empty());
}

TEST(LaunchSettings, AFrontendThisBuildLacksFallsBackToHeadlessWithOneNotice) {
  struct Case {
    Environment environment;
    HostTerminal host;
  };
  // Pipes alone rule the terminal frontend out, so this case holds whatever the build contains.
  // The window is a case only in a build without it, since elsewhere the request would be met and
  // leave no notice.
  std::vector<Case> cases = {{{{"KORVANTA_FRONTEND", "terminal"}}, kPipes}};
  // A build with SDL2 has the window.
  if (!frontend_available(FrontendKind::window)) cases.push_back({{{"KORVANTA_FRONTEND", "window"}}, kTerminal});
  for (const auto& item : cases) {
    LaunchSettings settings;
    EXPECT_EQ(read_settings(item.environment, item.host, settings), "");
    EXPECT_EQ(settings.machine.frontend, FrontendKind::headless);
    ASSERT_EQ(settings.notices.size(), 1u);
    EXPECT_NE(settings.notices[0].find("headless"), std::string::npos) << settings.notices[0];
  }
}

TEST(LaunchSettings, ClockMachineDumpAndRecordingComeFromTheEnvironment) {
  LaunchSettings settings;
  // Both ends are a terminal here, so the headless frontend comes from the variable alone, and the
  // real clock shows that KORVANTA_CLOCK overrides the virtual one that headless sessions get by
  // default. The machine setting holds two items parted by a comma.
  Environment environment = {{"KORVANTA_FRONTEND", "headless"},
                             {"KORVANTA_CLOCK", "real"},
                             {"KORVANTA_MACHINE", "adapter=ega,memory=512"},
                             {"KORVANTA_DUMP", "/tmp/points"},
                             {"KORVANTA_WAV", "/tmp/s.wav"}};
  EXPECT_EQ(read_settings(environment, kTerminal, settings), "");
  EXPECT_EQ(settings.machine.frontend, FrontendKind::headless);
  EXPECT_EQ(settings.machine.clock, ClockMode::real);
  EXPECT_EQ(settings.machine.adapter, Adapter::ega);
  EXPECT_EQ(settings.machine.memory_kb, 512);
  EXPECT_EQ(settings.dump_folder, "/tmp/points");
  EXPECT_EQ(settings.wav_path, "/tmp/s.wav");
  EXPECT_TRUE(settings.notices.empty());
}

TEST(LaunchSettings, ABadValueIsOnePlainLineNamingIt) {
  const Environment kBad[] = {
      {{"KORVANTA_FRONTEND", "sdl"}},
      {{"KORVANTA_CLOCK", "fast"}},
      {{"KORVANTA_MACHINE", "adapter=tga"}},
      {{"KORVANTA_MACHINE", "memory"}},
  };
  for (const auto& environment : kBad) {
    LaunchSettings settings;
    std::string error = read_settings(environment, kPipes, settings);
    // Each of these maps has a single entry, so the first one is the bad value that the line must
    // quote.
    const std::string& value = environment.begin()->second;
    EXPECT_NE(error.find(value), std::string::npos) << value << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// An unknown key is answered with the list of keys, a bad value with what its key takes. An item
// without "=", such as "memory", is told what the key takes as well.
TEST(LaunchSettings, ABadMachineItemListsTheValidKeysOrValues) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> named;
  };
  const Case kCases[] = {
      {"adapter=tga", {"'adapter=tga'", "vga, ega, cga, hercules or mda"}},
      {"memory=2000", {"'memory=2000'", "16 to 640"}},
      {"mouse=vielleicht", {"yes or no"}},
      {"frei=5", {"'frei=5'", "adapter=", "mouse=", "floppies=", "coprocessor=", "dos=", "memory=", "comspec="}},
      {"memory", {"'memory'", "memory takes 16 to 640"}},
  };
  for (const auto& item : kCases) {
    LaunchSettings settings;
    const std::string error = read_settings({{"KORVANTA_MACHINE", std::string(item.text)}}, kPipes, settings);
    // Searching backwards from position 0 matches at the very start only, so the line must begin
    // with the variable's name.
    EXPECT_EQ(error.rfind("KORVANTA_MACHINE: ", 0), 0u) << error;
    for (auto part : item.named) EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A bad value of any length gives a short line: the item that is bad, cut
// to 40 characters with its whole length said, and no byte that a terminal
// would take for a control sequence.
TEST(LaunchSettings, ALongOrBinaryBadValueIsCutInItsLine) {
  // 100 * 1024 is 102400 bytes. With "memory=" in front the item has 102407, and the 40 characters
  // shown are those 7 and 33 of the x; with "mouse=" it has 102406 and 34 are left.
  const std::string huge(100 * 1024, 'x');
  struct Case {
    std::string variable, value, named;
  };
  // In the list with three items only the bad one is quoted and counted, not its valid neighbours.
  // Control bytes and bytes outside ASCII appear as escapes, so ESC becomes the four characters
  // \x1B.
  const Case kCases[] = {
      {"KORVANTA_MACHINE", "memory=" + huge,
       "bad machine setting 'memory=" + std::string(33, 'x') + "... (102407 bytes)' (memory takes 16 to 640 (KiB))"},
      {"KORVANTA_MACHINE", "adapter=vga,mouse=" + huge + ",memory=512",
       "'mouse=" + std::string(34, 'x') + "... (102406 bytes)' (mouse takes yes or no)"},
      {"KORVANTA_MACHINE", "adapter=\x1B[2J\x7F\xC3\xA4", "'adapter=\\x1B[2J\\x7F\\xC3\\xA4' (adapter takes"},
      {"KORVANTA_FRONTEND", huge, "not '" + std::string(40, 'x') + "... (102400 bytes)'"},
      {"KORVANTA_CLOCK", "\x1B]2;title\x07", "not '\\x1B]2;title\\x07'"},
  };
  for (const Case& c : kCases) {
    LaunchSettings settings;
    const std::string error = read_settings({{c.variable, c.value}}, kPipes, settings);
    EXPECT_NE(error.find(c.named), std::string::npos) << c.named << " in " << error;
    EXPECT_LT(error.size(), 300u) << error;
    // This covers line breaks too. Where char is signed, bytes from 0x80 up are negative and fail
    // as well, so the line has to be plain ASCII.
    EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char byte) { return byte < 0x20 || byte == 0x7F; }))
        << error;
  }
}

// An empty string must give the default for pipes, the virtual clock, and not the error for a bad
// value.
TEST(LaunchSettings, AnEmptyValueCountsAsUnset) {
  LaunchSettings settings;
  Environment environment = {{"KORVANTA_FRONTEND", ""}, {"KORVANTA_CLOCK", ""}, {"KORVANTA_MACHINE", ""}};
  EXPECT_EQ(read_settings(environment, kPipes, settings), "");
  EXPECT_EQ(settings.machine.clock, ClockMode::virtual_time);
}

}  // namespace
}  // namespace korvanta
