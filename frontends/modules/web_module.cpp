/*
 * Binds the generic module loader to the web module's file name, version and table type.
 */
#include "frontends/modules/web_module.h"

#include "frontends/modules/host_module.h"

namespace korvanta {

bool web_module_present() { return !find_module(kWebModuleFile).empty(); }

const WebParts* web_parts(std::string& error) {
  return static_cast<const WebParts*>(load_module_parts(kWebModuleFile, kWebPartsVersion, error));
}

}  // namespace korvanta
