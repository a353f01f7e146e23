// The fixture of the tests that run the built interpreter as the installer
// and a person do: a child process on a fresh headless machine on the
// virtual clock, whose drives are temporary folders.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"

namespace korvanta {

// Drive A: (the distribution's folder, current at the start) and drive C:
// (with its \KORVANTA folder) in a temporary folder, with a prefix of their
// own; the interpreter at `program` sees only `environment_`, which a test
// may add to (a fault, a further drive) before it starts it.
class InterpreterSite : public ::testing::Test {
 protected:
  InterpreterSite(std::string program, std::string_view folder_prefix);

  const std::filesystem::path& root() const { return temp_.path(); }
  std::filesystem::path a() const { return root() / "a"; }
  std::filesystem::path c() const { return root() / "c"; }

  // Starts the interpreter in A:\ with `arguments` and the key script `keys`.
  void start(const std::vector<std::string>& arguments, std::string_view keys = "");
  // Starts it as above but in the host folder `folder`.
  void start_in(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                std::string_view keys = "");
  ChildEnd wait_for_end() { return child_.wait_for_end(); }
  ChildEnd run(const std::vector<std::string>& arguments, std::string_view keys = "");
  ChildEnd run_in(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  std::string_view keys = "");
  // Signals the interpreter's whole process group, as a closed terminal does.
  ChildEnd stop(int signal) { return child_.stop(signal); }

  ChildEnvironment environment_;

 private:
  TempFolder temp_;
  std::string program_;
  ChildProgram child_;
};

}  // namespace korvanta
