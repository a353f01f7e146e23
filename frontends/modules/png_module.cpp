/*
 * Fetches the PNG module's function table through the shared loader, passing the version it
 * expects.
 */
#include "frontends/modules/png_module.h"

#include "frontends/modules/host_module.h"

namespace korvanta {

const PngParts* png_parts(std::string& error) {
  return static_cast<const PngParts*>(load_module_parts(kPngModuleFile, kPngPartsVersion, error));
}

}  // namespace korvanta
