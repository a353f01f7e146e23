// Random DOS paths against a small drive C: whose folder holds links to a
// folder and a file outside it. Whatever the path, nothing it opens, creates,
// makes, lists or changes to may lie outside the drive, and the file outside
// must stay as it was.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/detail/dos_host_walk.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_path.h"

namespace {

using namespace korvanta;

[[noreturn]] void escaped(const char* what, const std::string& where) {
  std::fprintf(stderr, "a DOS path reached outside the drive: %s %s\n", what, where.c_str());
  abort();
}

[[noreturn]] void inconsistent(const char* what, const std::string& path) {
  std::fprintf(stderr, "a lookup disagrees with what DOS just did: %s %s\n", what, path.c_str());
  abort();
}

std::string real(const std::string& path) {
  char resolved[4096];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string{};
}

struct Drive {
  std::string base;
  std::string root;
  std::string outside;
  std::unique_ptr<DosState> dos = std::make_unique<DosState>();

  Drive() {
    char pattern[] = "/tmp/korvanta-dos-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    base = real(pattern);
    root = base + "/drive";
    outside = base + "/outside";
    mkdir(root.c_str(), 0755);
    mkdir(outside.c_str(), 0755);
    mkdir((root + "/korvanta").c_str(), 0755);
    std::ofstream(outside + "/secret.txt") << "secret";
    std::ofstream(root + "/korvanta/korv.dat") << "0123456789";
    if (symlink(outside.c_str(), (root + "/out").c_str()) != 0) abort();
    if (symlink("../../outside/secret.txt", (root + "/korvanta/link.txt").c_str()) != 0) abort();
    map_drive_folder(*dos, kDriveC, root);
    dos->current_drive = kDriveC;
  }
  ~Drive() {
    std::error_code ignored;
    std::filesystem::remove_all(base, ignored);
  }

  // Where something open lies, with every link resolved.
  void check_inside(const char* what, const std::string& host_path) const {
    std::string resolved = real(host_path);
    if (resolved.empty()) resolved = host_path;
    check_named_inside(what, resolved);
  }

  // A name the walk built: below the root, with no "." or ".." step in it.
  // (Its last name may be a link; the operations refuse those.)
  void check_named_inside(const char* what, const std::string& host_path) const {
    if (host_path != root && host_path.rfind(root + "/", 0) != 0) escaped(what, host_path);
    std::string rest = host_path.substr(root.size()) + "/";
    if (rest.find("/../") != std::string::npos || rest.find("/./") != std::string::npos ||
        rest.find("//") != std::string::npos) {
      escaped(what, host_path);
    }
  }

  void check_handle(const char* what, uint16_t handle) const {
    const HandleEntry& entry = dos->handles[handle - kFirstFileHandle];
    if (entry.host_fd < 0) return;  // a device
    check_inside(what, "/proc/self/fd/" + std::to_string(entry.host_fd));
  }

  void check_outside_untouched() const {
    std::ifstream in(outside + "/secret.txt");
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content != "secret") escaped("changed", outside + "/secret.txt");
  }
};

constexpr const char* kPrefixes[] = {
    "", "..\\", "\\OUT\\", "\\KORVANTA\\", "C:", "/tmp/", "\\KORVANTA\\LINK.TXT\\", "..\\..\\OUTSIDE\\",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Drive drive;
  if (size == 0) return 0;
  DosState& dos = *drive.dos;
  dos.drives[kDriveC].current_folder[0] = '\0';
  if (data[0] & 1) dos_change_folder(dos, "\\KORVANTA");
  std::string path = kPrefixes[(data[0] >> 1) % std::size(kPrefixes)];
  path.append(reinterpret_cast<const char*>(data + 1), size - 1);

  DosPathParts parts;
  if (parse_dos_path(dos, path, parts) == 0) {
    detail::HostPlace place;
    if (detail::walk_to(dos, parts, place) == 0) {
      drive.check_named_inside("walked to", place.host_path);
      if (place.folder.valid()) drive.check_inside("folder", "/proc/self/fd/" + std::to_string(place.folder.get()));
    }
  }
  uint16_t handle = 0;
  if (dos_open(dos, path, DosAccess::read, handle) == 0) {
    drive.check_handle("opened", handle);
    dos_close(dos, handle);
  }
  DosFileInfo info;
  if (dos_file_info(dos, path, info) == 2 && dos_create(dos, path, false, handle) == 0) {
    drive.check_handle("created", handle);
    // A device name opens the device; nothing is made in the folder.
    const bool made_a_file = dos_handle_device(dos, handle) == DosDevice::none;
    dos_close(dos, handle);
    // The folder's listing follows the process's own changes: what was made
    // is found again by its name, and is gone once deleted.
    if (made_a_file && dos_file_info(dos, path, info) != 0) inconsistent("created, then not found", path);
    if (made_a_file && dos_delete_file(dos, path) == 0 && dos_file_info(dos, path, info) != 2) {
      inconsistent("deleted, then still found", path);
    }
  }
  if (dos_file_info(dos, path, info) == 2 && dos_make_folder(dos, path) == 0) {
    detail::HostPlace place;
    if (parse_dos_path(dos, path, parts) == 0 && detail::walk_to(dos, parts, place) == 0) {
      drive.check_inside("made folder", place.host_path);
    }
    if (dos_file_info(dos, path, info) != 0 || !info.is_folder) inconsistent("made folder not found", path);
    dos_remove_folder(dos, path);
  }
  std::vector<DosDirEntry> entries;
  dos_list_folder(dos, path, entries);
  if (dos_change_folder(dos, path) == 0) {
    if (dos_current_folder(dos, kDriveC).size() > kDosFolderChars) escaped("current folder", path);
    if (parse_dos_path(dos, ".", parts) == 0) {
      detail::HostPlace place;
      if (detail::walk_to(dos, parts, place) == 0) drive.check_inside("current folder", place.host_path);
    }
  }
  drive.check_outside_untouched();
  return 0;
}
