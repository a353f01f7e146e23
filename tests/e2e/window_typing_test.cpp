// Typing into the window as a person's tools do: the interpreter's prompt
// in the window frontend on an X server of the test's own, the keys sent
// by xdotool through the server.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/frontends/window_test_display.h"
#include "tests/support/child_program.h"

namespace korvanta::e2e {
namespace {

// Runs xdotool with `arguments`; its stdout, or nothing when it failed.
std::optional<std::string> xdotool(const std::vector<std::string>& arguments, const ChildEnvironment& environment) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const TempFolder files;
  ChildProgram tool(files.path());
  tool.start(argv, environment, {}, "");
  const ChildEnd ended = tool.wait_for_end(std::chrono::seconds(30));
  if (ended.status != 0) return std::nullopt;
  return ended.transcript;
}

// More than 500 characters typed in one burst at C:\> while the program
// gets no processor (a busy machine): five ECHO lines into a file, then
// EXIT. The BIOS buffer takes 15 keys; the rest wait in the window and
// follow, so every line arrives whole and the prompt ends.
TEST(WindowTyping, ABurstOfFiveHundredCharactersArrivesWhole) {
  ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool (Debian: xdotool) is missing";
  VirtualDisplay display;
  std::string why;
  ASSERT_TRUE(display.start(why)) << why;
  TempFolder files;
  const std::string prefix = files.path() + "/prefix";
  ChildEnvironment environment = {{"PATH", "/usr/bin:/bin"},       {"HOME", files.path()},
                                  {"DISPLAY", getenv("DISPLAY")},  {"SDL_VIDEODRIVER", "x11"},
                                  {"SDL_AUDIODRIVER", "dummy"},    {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                  {"KORVANTA_FRONTEND", "window"}, {"KORVANTA_PREFIX", prefix}};
  // A sanitizer build's own settings (its leak suppressions for SDL) reach
  // the program as they reach every other test's.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) environment[name] = value;
  }

  std::vector<std::string> bodies;
  std::string typed;
  for (int line = 0; line < 5; ++line) {
    std::string body = std::to_string(line);
    for (int i = 0; i < 80; ++i) body += static_cast<char>((i % 3 == 0 ? 'A' : 'a') + (line * 7 + i) % 26);
    bodies.push_back(body);
    typed += "ECHO " + body + ">>C:\\TYPED.TXT\r";
  }
  typed += "EXIT\r";
  ASSERT_GE(typed.size(), 500u);

  ChildProgram command(files.path());
  command.start({KORVANTA_COMMAND_PROGRAM}, environment, files.path(), "");
  const std::optional<std::string> found = xdotool({"search", "--sync", "--name", "^KORVANTA$"}, environment);
  ASSERT_TRUE(found && !found->empty()) << "the window never came up";
  const std::string window = found->substr(0, found->find('\n'));
  ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}, environment));

  command.send(SIGSTOP);
  const bool sent = xdotool({"type", "--delay", "0", typed}, environment).has_value();
  // The server has handed every event to the window's connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  command.send(SIGCONT);
  ASSERT_TRUE(sent);
  const ChildEnd ended = command.wait_for_end(std::chrono::seconds(20));
  EXPECT_EQ(ended.status, 0) << "EXIT never arrived; stderr: " << ended.err;

  std::string expected;
  for (const std::string& body : bodies) expected += body + "\r\n";
  EXPECT_EQ(read_host_file(prefix + "/drive_c/TYPED.TXT"), expected);
}

}  // namespace
}  // namespace korvanta::e2e
