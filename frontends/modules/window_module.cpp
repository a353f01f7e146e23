/*
 * Tells whether the window module's file can be found, and separately fetches its function table
 * through the shared loader.
 */
#include "frontends/modules/window_module.h"

#include "frontends/modules/host_module.h"

namespace korvanta {

bool window_module_present() { return !find_module(kWindowModuleFile).empty(); }

const WindowParts* window_parts(std::string& error) {
  return static_cast<const WindowParts*>(load_module_parts(kWindowModuleFile, kWindowPartsVersion, error));
}

}  // namespace korvanta
