/*
 * Makes the page's token, checks one given as text, compares two, and picks a value such as the
 * token out of a URL query. The functions share no state.
 */
#include "frontends/web/access_token.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace korvanta {

std::optional<std::string> make_access_token() {
  std::array<uint8_t, kAccessTokenBytes> bytes{};
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
  // goes on from what it already has.
  while (got < bytes.size()) {
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (uint8_t byte : bytes) {
    token += kHex[byte >> 4];
    token += kHex[byte & 0x0F];
  }
  return token;
}

bool valid_access_token(std::string_view text) {
  if (text.size() < kAccessTokenMinChars || text.size() > kAccessTokenMaxChars) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool same_token(std::string_view expected, std::string_view given) {
  // Every byte of the expected token is looked at, whatever the given one holds.
  unsigned difference = expected.size() == given.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const char other = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(expected[i] ^ other);
  }
  // With an empty expected token the loop never runs, and an empty given one would otherwise
  // match.
  return difference == 0 && !expected.empty();
}

std::string query_value(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    // The first pair of that name wins, and its value is returned as written, without
    // percent-decoding.
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    // Without this stop, npos + 1 would wrap to 0 and the loop would never end.
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

}  // namespace korvanta
