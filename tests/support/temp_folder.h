// A fresh host folder for one test, gone with all it holds when the test ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvanta {

// Made under /tmp with a unique name; the destructor gives write bits back
// (a test may have made files read-only) and removes the whole tree.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "korvanta-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

  // Writes `content` to `relative` below the folder, making folders on the way.
  void write(std::string_view relative, std::string_view content) const;
  // The bytes of `relative` below the folder; empty when it cannot be read.
  std::string read(std::string_view relative) const;

 private:
  std::filesystem::path path_;
};

// Writes `content` to the host file at `path`, replacing what was there.
void write_host_file(const std::filesystem::path& path, std::string_view content);
// The same, then gives the file the permissions `mode` (0755 makes a program).
void write_host_file(const std::filesystem::path& path, std::string_view content, std::filesystem::perms mode);
// The bytes of the host file at `path`; empty when it cannot be read.
std::string read_host_file(const std::filesystem::path& path);

}  // namespace korvanta
