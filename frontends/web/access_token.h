// The secret a page must show to be served: 128 random bits from the
// kernel (getrandom) as 32 lower-case hex digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

inline constexpr std::size_t kAccessTokenBytes = 16;
inline constexpr std::size_t kAccessTokenMinChars = 16;
inline constexpr std::size_t kAccessTokenMaxChars = 64;

// A new token; nullopt when the kernel gives no random bytes.
std::optional<std::string> make_access_token();

// True when `text` may serve as a token: 16 to 64 letters, digits, '-' or '_'.
bool valid_access_token(std::string_view text);

// Compares in time that depends only on the lengths, so that a wrong guess
// tells nothing about how much of it was right.
bool same_token(std::string_view expected, std::string_view given);

// The value of `name` in a URL query ("t=abc&x=1"); empty when absent.
std::string query_value(std::string_view query, std::string_view name);

}  // namespace korvanta
