/*
 * Hands out the web frontend's functions as one static table, by reference.
 */
#include "frontends/web/web_parts.h"

#include "frontends/web/web_frontend.h"

namespace korvanta {

const WebParts& web_parts() {
  static const WebParts kParts{&make_web_frontend, &suspend_web_frontend, &resume_web_frontend};
  return kParts;
}

}  // namespace korvanta
