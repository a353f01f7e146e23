// Where the web frontend listens and the token it asks for:
// KORVANTA_WEB_ADDRESS ("127.0.0.1:8080"; port 0 or unset: a free port on
// 127.0.0.1) and KORVANTA_WEB_TOKEN (unset: a new random one). The leading
// process sets both to what it took, so the image a hand-over execs serves
// the same page at the same place and the page comes back by itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

inline constexpr std::string_view kWebAddressVariable = "KORVANTA_WEB_ADDRESS";
inline constexpr std::string_view kWebTokenVariable = "KORVANTA_WEB_TOKEN";
inline constexpr std::string_view kDefaultWebHost = "127.0.0.1";

struct WebSettings {
  std::string host{kDefaultWebHost};  // an IPv4 address
  uint16_t port = 0;                  // 0: any free port
  std::string token;                  // empty: make one
};

// Reads the two values (null or empty: unset). Returns an empty string on
// success, else one plain line that names the bad value.
std::string read_web_settings(const char* address, const char* token, WebSettings& settings);

}  // namespace korvanta
