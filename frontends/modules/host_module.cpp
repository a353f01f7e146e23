/*
 * Finds the kit's shared modules on disk and maps them into the process. The folder list is worked
 * out afresh from the environment and the program's own path at each lookup; find_module takes the
 * first folder that has the file, and load_module_parts opens what it found. Outcomes are kept
 * under one mutex by file name, failures included, so a file is tried once per process.
 */
#include "frontends/modules/host_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace korvanta {
namespace {

// The module files the frontends know, to tell a folder of modules.
constexpr std::string_view kKnownModules[] = {"korvanta-window.so", "korvanta-sixel.so", "korvanta-png.so",
                                              "korvanta-web.so"};

bool is_file(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// readlink writes no terminator, so its length bounds the string. /opt/kit/bin/tool gives
// /opt/kit/bin.
std::string program_folder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  std::string executable(path, static_cast<size_t>(length));
  // An image run from memory has no folder of its own.
  if (executable.front() != '/' || executable.find("/memfd:") == 0) return {};
  return executable.substr(0, executable.rfind('/'));
}

std::vector<std::string> module_folders() {
  const char* named = std::getenv(kModuleDirVariable);
  // A named folder replaces the built-in ones; it is not merely searched first.
  if (named != nullptr && named[0] != '\0') return {named};
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  return {folder + "/" KORVANTA_MODULES_FROM_BIN, folder + "/../lib"};
}

// Either `parts` is set or `error` says why not. The dlopen handle is not kept: nothing closes it,
// so `parts` stays valid.
struct LoadedModule {
  const void* parts = nullptr;
  std::string error;
};

}  // namespace

std::string find_module(std::string_view file_name) {
  for (const std::string& folder : module_folders()) {
    std::string path = folder + "/" + std::string(file_name);
    if (is_file(path)) return path;
  }
  return {};
}

void export_module_folder() {
  const char* named = std::getenv(kModuleDirVariable);
  if (named != nullptr && named[0] != '\0') return;
  for (const std::string& folder : module_folders()) {
    for (std::string_view file_name : kKnownModules) {
      if (!is_file(folder + "/" + std::string(file_name))) continue;
      char resolved[PATH_MAX];
      // realpath turns bin/../lib into an absolute path that holds after a change of directory;
      // should it fail, the folder goes in as built.
      setenv(kModuleDirVariable, realpath(folder.c_str(), resolved) != nullptr ? resolved : folder.c_str(), 1);
      return;
    }
  }
}

const void* load_module_parts(std::string_view file_name, uint32_t interface_version, std::string& error) {
  static std::mutex mutex;
  static std::map<std::string, LoadedModule, std::less<>> loaded;
  // Held across dlopen, so a second caller waits for the first one's result.
  std::lock_guard lock(mutex);
  auto known = loaded.find(file_name);
  if (known == loaded.end()) {
    LoadedModule module;
    const std::string path = find_module(file_name);
    if (path.empty()) {
      module.error = std::string(file_name) + " is not installed beside the programs (see " + kModuleDirVariable + ")";
    } else if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); handle == nullptr) {
      module.error = "cannot load " + path + ": " + dlerror();
    } else if (auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntrySymbol)); entry == nullptr) {
      module.error = path + " is no module of this kit";
    } else if ((module.parts = entry(interface_version)) == nullptr) {
      module.error = path + " belongs to another build of the kit";
    }
    known = loaded.emplace(std::string(file_name), std::move(module)).first;
  }
  // `error` is left untouched on success.
  if (known->second.parts == nullptr) error = known->second.error;
  return known->second.parts;
}

}  // namespace korvanta
