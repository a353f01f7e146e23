/*
 * Covers the two gates of the web frontend: the access token and the settings given as address and
 * token strings. Fresh tokens are checked for form and for difference from one another, then
 * tables of cases drive the comparison, the query lookup and the settings parser. A settings error
 * comes back as text, with an empty string for success.
 */
#include <gtest/gtest.h>

#include <set>

#include "frontends/web/access_token.h"
#include "frontends/web/web_settings.h"

namespace korvanta {
namespace {

TEST(AccessToken, IsThirtyTwoHexDigitsAndNewEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto token = make_access_token();
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(token);
    EXPECT_EQ(token->size(), 32u);
    EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos) << *token;
    EXPECT_TRUE(valid_access_token(*token));
    seen.insert(*token);
  }
  // The set drops duplicates, so eight entries mean that no token came twice.
  EXPECT_EQ(seen.size(), 8u);
}

struct CompareCase {
  const char* expected;
  const char* given;
  bool same;
};
constexpr CompareCase kCompares[] = {
    {"0123456789abcdef", "0123456789abcdef", true},
    {"0123456789abcdef", "0123456789abcdeF", false},
    {"0123456789abcdef", "0123456789abcde", false},    // a prefix
    {"0123456789abcdef", "0123456789abcdef0", false},  // longer
    {"0123456789abcdef", "", false},
    {"", "", false},  // no token lets nobody in
};

TEST(AccessToken, OnlyTheWholeTokenIsTheSame) {
  for (const CompareCase& c : kCompares) {
    SCOPED_TRACE(std::string(c.expected) + " / " + c.given);
    EXPECT_EQ(same_token(c.expected, c.given), c.same);
  }
}

TEST(AccessToken, QueryValuesAreFoundByName) {
  EXPECT_EQ(query_value("t=abc", "t"), "abc");
  EXPECT_EQ(query_value("x=1&t=abc&y=2", "t"), "abc");
  // The whole name has to match, not just its end.
  EXPECT_EQ(query_value("tt=abc", "t"), "");
  // A name without a value gives the same empty string as a missing name, and same_token() refuses
  // that.
  EXPECT_EQ(query_value("t", "t"), "");
  EXPECT_EQ(query_value("", "t"), "");
}

struct SettingsCase {
  const char* address;
  const char* token;
  const char* host;
  uint16_t port;
  bool good;
};
// Unset and empty strings both mean the defaults, with port 0. Ports end at 65535, so 65536 is
// refused. The host and port in the refused rows are fillers that the test does not compare.
constexpr SettingsCase kSettings[] = {
    {nullptr, nullptr, "127.0.0.1", 0, true},
    {"", "", "127.0.0.1", 0, true},
    {"127.0.0.1:8080", nullptr, "127.0.0.1", 8080, true},
    {"0.0.0.0:0", nullptr, "0.0.0.0", 0, true},
    {"192.168.1.20:65535", nullptr, "192.168.1.20", 65535, true},
    {"127.0.0.1", nullptr, "", 0, false},  // no port
    {"127.0.0.1:", nullptr, "", 0, false},
    {"127.0.0.1:65536", nullptr, "", 0, false},
    {"127.0.0.1:80x", nullptr, "", 0, false},
    {"localhost:80", nullptr, "", 0, false},  // a name, not an address
    {"127.0.0.1:-1", nullptr, "", 0, false},
    {nullptr, "short", "", 0, false},
    {nullptr, "has blanks in it, sixteen+", "", 0, false},
    {nullptr, "0123456789abcdef", "127.0.0.1", 0, true},
};

TEST(WebSettings, AddressAndTokenAreCheckedBeforeUse) {
  for (const SettingsCase& c : kSettings) {
    // A std::string must not be built from a null pointer, so unset values get a placeholder.
    SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " " + (c.token ? c.token : "(unset)"));
    WebSettings settings;
    const std::string error = read_web_settings(c.address, c.token, settings);
    EXPECT_EQ(error.empty(), c.good) << error;
    if (!c.good) {
      // The message has to name the setting at fault: the token when only a token was given,
      // otherwise the address.
      EXPECT_NE(error.find(c.token && !c.address ? "KORVANTA_WEB_TOKEN" : "KORVANTA_WEB_ADDRESS"), std::string::npos)
          << error;
      // After an error the settings are not looked at, so their contents are left open.
      continue;
    }
    EXPECT_EQ(settings.host, c.host);
    EXPECT_EQ(settings.port, c.port);
  }
}

}  // namespace
}  // namespace korvanta
