/*
 * Fetches the sixel module's function table through the shared loader, passing the version it
 * expects.
 */
#include "frontends/modules/sixel_module.h"

#include "frontends/modules/host_module.h"

namespace korvanta {

const SixelParts* sixel_parts(std::string& error) {
  return static_cast<const SixelParts*>(load_module_parts(kSixelModuleFile, kSixelPartsVersion, error));
}

}  // namespace korvanta
