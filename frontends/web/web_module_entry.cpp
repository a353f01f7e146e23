// The entry of korvanta-web.so: the web frontend.
#include "frontends/modules/host_module.h"
#include "frontends/modules/web_module.h"
#include "frontends/web/web_frontend.h"

// Returns the web frontend's make, suspend and resume functions as one static table, or null when
// the caller asks for another version of that table.
extern "C" __attribute__((visibility("default"))) const void* korvanta_module_parts(uint32_t interface_version) {
  static const korvanta::WebParts kParts{&korvanta::make_web_frontend, &korvanta::suspend_web_frontend,
                                         &korvanta::resume_web_frontend};
  return interface_version == korvanta::kWebPartsVersion ? &kParts : nullptr;
}
