// The entry of korvanta-sixel.so: the sixel encoder.
#include "frontends/modules/host_module.h"
#include "frontends/modules/sixel_module.h"
#include "frontends/sixel/sixel_encoder.h"

// Hands the loader a static table holding the sixel encoder, or null when the caller expects
// another interface version, so that no table is read with the wrong layout.
extern "C" __attribute__((visibility("default"))) const void* korvanta_module_parts(uint32_t interface_version) {
  static const korvanta::SixelParts kParts{&korvanta::encode_sixel};
  return interface_version == korvanta::kSixelPartsVersion ? &kParts : nullptr;
}
