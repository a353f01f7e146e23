/*
 * Lays out the drive folders and the environment in the constructor, then starts the child on
 * them. Each start goes through start_in, which hands over environment_ as it stands at that
 * moment, so a test's additions must come first. The run forms start the child and then wait for
 * its end.
 */
#include "tests/support/interpreter_site.h"

namespace korvanta {

namespace fs = std::filesystem;

// Members are built in declaration order, so temp_ has made its folder before child_ takes the
// path.
InterpreterSite::InterpreterSite(std::string program, std::string_view folder_prefix)
    : temp_(folder_prefix), program_(std::move(program)), child_(temp_.path()) {
  for (const char* folder : {"a", "c/KORVANTA", "prefix"}) fs::create_directories(root() / folder);
  environment_ = {
      {"KORVANTA_PREFIX", (root() / "prefix").string()},
      {"KORVANTA_DRIVE_A", a().string()},
      {"KORVANTA_DRIVE_C", c().string()},
      {"KORVANTA_FRONTEND", "headless"},
      {"KORVANTA_CLOCK", "virtual"},
      {"PATH", "/usr/bin:/bin"},
  };
}

void InterpreterSite::start(const std::vector<std::string>& arguments, std::string_view keys) {
  start_in(a(), arguments, keys);
}

void InterpreterSite::start_in(const fs::path& folder, const std::vector<std::string>& arguments,
                               std::string_view keys) {
  std::vector<std::string> argv = {program_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  child_.start(argv, environment_, folder, keys);
}

ChildEnd InterpreterSite::run(const std::vector<std::string>& arguments, std::string_view keys) {
  start(arguments, keys);
  return wait_for_end();
}

ChildEnd InterpreterSite::run_in(const fs::path& folder, const std::vector<std::string>& arguments,
                                 std::string_view keys) {
  start_in(folder, arguments, keys);
  return wait_for_end();
}

}  // namespace korvanta
