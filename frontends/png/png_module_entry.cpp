// The entry of korvanta-png.so: the PNG writer.
#include "frontends/modules/host_module.h"
#include "frontends/modules/png_module.h"
#include "frontends/png/png_writer.h"

// Hands the loader a static table holding the PNG writer, or null when the caller expects another
// interface version, so that no table is read with the wrong layout.
extern "C" __attribute__((visibility("default"))) const void* korvanta_module_parts(uint32_t interface_version) {
  static const korvanta::PngParts kParts{&korvanta::write_rgb_png};
  return interface_version == korvanta::kPngPartsVersion ? &kParts : nullptr;
}
