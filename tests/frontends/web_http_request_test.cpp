/*
 * Feeds raw bytes to read_request_head and checks its verdict, the length it reports for the head
 * and the fields it fills in. The first test pairs inputs with complete, incomplete or bad; the
 * second reads a whole WebSocket upgrade, compares its fields and then asks names_token about the
 * Connection value.
 */
#include "frontends/web/http_request.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

struct HeadCase {
  const char* what;
  std::string bytes;
  HeadStatus status;
};

TEST(HttpRequest, ReadsOnlyWellFormedHeadsAndWaitsForAWholeOne) {
  // Ends after the Host line, without the blank line that closes a head. A case can so close it
  // with one more "\r\n", or put a header of its own in between.
  const std::string get = "GET /?t=abc HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const HeadCase cases[] = {
      {"whole", get + "\r\n", HeadStatus::complete},
      {"lines ending in LF alone", "GET / HTTP/1.0\nHost: x\n\n", HeadStatus::complete},
      {"no blank line yet", get, HeadStatus::incomplete},
      {"half a request line", "GET /ind", HeadStatus::incomplete},
      {"nothing yet", "", HeadStatus::incomplete},
      {"longer than the limit", get + "X-Pad: " + std::string(kRequestHeadLimitBytes, 'a') + "\r\n\r\n",
       HeadStatus::bad},
      {"no end within the limit", "GET /" + std::string(kRequestHeadLimitBytes, 'a'), HeadStatus::bad},
      {"a method in lower case", "get / HTTP/1.1\r\n\r\n", HeadStatus::bad},
      {"a target that is no path", "GET http://x/ HTTP/1.1\r\n\r\n", HeadStatus::bad},
      {"another protocol", "GET / HTTP/2.0\r\n\r\n", HeadStatus::bad},
      {"two blanks", "GET  / HTTP/1.1\r\n\r\n", HeadStatus::bad},
      {"a header without a colon", get + "Nonsense\r\n\r\n", HeadStatus::bad},
      {"a folded header", get + "Origin: http://a\r\n b\r\n\r\n", HeadStatus::bad},
      {"a control byte in a value",
       get + "Origin: a\x01"
             "b\r\n\r\n",
       HeadStatus::bad},
      {"two Origins", get + "Origin: http://a\r\norigin: http://b\r\n\r\n", HeadStatus::bad},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    HttpRequest request;
    std::size_t head_bytes = 0;
    EXPECT_EQ(read_request_head(c.bytes, request, head_bytes), c.status);
  }
}

TEST(HttpRequest, KeepsTheTargetAndTheHeadersAWebSocketNeeds) {
  // Header names come in mixed case, the Upgrade value has extra blanks around it and Connection
  // is given twice, so the checks below cover case, trimming and repeated headers at once.
  const std::string head =
      "GET /ws?t=0123&x=1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\nconnection: keep-alive\r\n"
      "UPGRADE:  websocket \r\nOrigin: http://127.0.0.1:80\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n";
  HttpRequest request;
  std::size_t head_bytes = 0;
  ASSERT_EQ(read_request_head(head + "\x81\x80", request, head_bytes), HeadStatus::complete);
  EXPECT_EQ(head_bytes, head.size());  // the frame after it is not the head's
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, "/ws");
  EXPECT_EQ(request.query, "t=0123&x=1");
  EXPECT_EQ(request.upgrade, "websocket");
  EXPECT_EQ(request.origin, "http://127.0.0.1:80");
  EXPECT_EQ(request.websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  EXPECT_EQ(request.websocket_version, "13");
  // The two Connection lines must both be kept, and tokens match without regard to case: "Upgrade"
  // is asked for as "upgrade", "keep-alive" as "Keep-Alive".
  EXPECT_TRUE(names_token(request.connection, "upgrade"));
  EXPECT_TRUE(names_token(request.connection, "Keep-Alive"));
  EXPECT_FALSE(names_token(request.connection, "close"));
  // A token has to match as a whole; beginning with the wanted word is not enough.
  EXPECT_FALSE(names_token("upgraded", "upgrade"));
}

}  // namespace
}  // namespace korvanta
