#include "frontends/web/web_parts.h"

namespace korvanta {

// A build without civetweb has no web frontend.
const WebParts& web_parts() {
  static const WebParts kNone{};
  return kNone;
}

}  // namespace korvanta
