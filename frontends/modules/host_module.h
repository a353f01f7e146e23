// The frontends' parts that need a large host library, or that are large
// themselves, live in shared modules of their own: korvanta-window.so (the
// SDL2 window and the sound card), korvanta-sixel.so (libsixel),
// korvanta-png.so (libpng) and korvanta-web.so (the page and its server).
// A process maps one only when it first needs it, so the programs that
// join a session (the interpreter of every COPY, the starter module, the
// demo main module) map none of these libraries.
//
// Where the modules are: the folder KORVANTA_MODULE_DIR names, else the
// installation's private module folder beside the program's folder (bin/
// and lib/korvanta/, or lib/x86_64-linux-gnu/korvanta/ for /usr on a
// multiarch system), else ../lib (the build: build/bin and build/lib). The
// first program of a session exports the folder it found, so that an image
// run from memory (a hand-over's module) finds the same folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

inline constexpr const char* kModuleDirVariable = "KORVANTA_MODULE_DIR";
// Every module defines this C function: it returns its table of parts when
// `interface_version` is the one it was built for, else null.
inline constexpr const char* kModuleEntrySymbol = "korvanta_module_parts";
using ModuleEntry = const void* (*)(uint32_t interface_version);

// The path of the module file `file_name` where the lookup above finds it;
// empty when it is in none of the folders. Reads nothing but the folders.
std::string find_module(std::string_view file_name);

// Sets KORVANTA_MODULE_DIR to the folder the lookup found, when it is not
// set and a folder holds any module. Call while the process has one thread.
void export_module_folder();

// Loads `file_name` once per process (later calls return the same table)
// and returns its parts for `interface_version`; null with `error` set to
// one plain line when it is missing, cannot be loaded (a library it needs
// is not installed) or was built for another interface. Thread-safe; a
// loaded module stays loaded until the process ends.
const void* load_module_parts(std::string_view file_name, uint32_t interface_version, std::string& error);

}  // namespace korvanta
