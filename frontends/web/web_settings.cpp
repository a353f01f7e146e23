/*
 * Checks the address and token texts and copies them into the settings, leaving the defaults for
 * values that are unset.
 */
#include "frontends/web/web_settings.h"

#include <arpa/inet.h>

#include <charconv>

#include "frontends/web/access_token.h"

namespace korvanta {

std::string read_web_settings(const char* address, const char* token, WebSettings& settings) {
  if (address != nullptr && *address != '\0') {
    const std::string_view text(address);
    const std::size_t colon = text.rfind(':');
    const std::string bad = "KORVANTA_WEB_ADDRESS must be an IPv4 address and a port such as 127.0.0.1:8080, not '" +
                            std::string(text) + "'";
    if (colon == std::string_view::npos) return bad;
    const std::string host(text.substr(0, colon));
    const std::string_view port_text = text.substr(colon + 1);
    in_addr parsed{};
    // Accepts dotted IPv4 only, so a name such as localhost is refused.
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) return bad;
    unsigned port = 0;
    const auto [end, error] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The number must fill the whole text after the colon: "8080" passes, while "80a", "-1", an
    // empty port and 65536 do not. Port 0 is accepted.
    if (port_text.empty() || error != std::errc() || end != port_text.data() + port_text.size() || port > 65535) {
      return bad;
    }
    // Stored only once host and port have both passed, so a bad address changes nothing.
    settings.host = host;
    settings.port = static_cast<uint16_t>(port);
  }
  if (token != nullptr && *token != '\0') {
    if (!valid_access_token(token)) {
      return "KORVANTA_WEB_TOKEN must be 16 to 64 letters, digits, '-' or '_'";
    }
    settings.token = token;
  }
  return {};
}

}  // namespace korvanta
