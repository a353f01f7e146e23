#include "tests/support/temp_folder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korvanta {

TempFolder::TempFolder(std::string_view prefix) {
  std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Links are left alone: chmod would change what they point to.
    if (!it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  write_host_file(file, content);
}

std::string TempFolder::read(std::string_view relative) const { return read_host_file(path_ / relative); }

void write_host_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

void write_host_file(const std::filesystem::path& path, std::string_view content, std::filesystem::perms mode) {
  write_host_file(path, content);
  std::filesystem::permissions(path, mode);
}

std::string read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // The stream's copy takes a read error (a folder opens but cannot be
  // read) as the end, so a folder gives nothing, as a missing file does.
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace korvanta
