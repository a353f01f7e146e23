#include "frontends/web/web_parts.h"

namespace korvanta {

// A build without the web frontend (KORVANTA_WEB off) has none.
const WebParts& web_parts() {
  static const WebParts kNone{};
  return kNone;
}

}  // namespace korvanta
