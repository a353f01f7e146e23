#include "frontends/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// One HTTP/1.0 request over a plain socket: the status line's code and the
// body; 0 when nothing answered.
struct Reply {
  int status = 0;
  std::string body;
};
Reply http_get(uint16_t port, const std::string& target, const std::string& method = "GET") {
  Reply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return reply;
  }
  const std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    close(fd);
    return reply;
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  if (answer.rfind("HTTP/1.", 0) != 0 || answer.size() < 12) return reply;
  reply.status = std::stoi(answer.substr(9, 3));
  const std::size_t body = answer.find("\r\n\r\n");
  if (body != std::string::npos) reply.body = answer.substr(body + 4);
  return reply;
}

std::unique_ptr<WebServer> start(uint16_t port, std::string& error) {
  WebSettings settings;
  settings.port = port;
  settings.token = kToken;
  std::map<std::string, WebAsset> assets;
  assets["/"] = {"text/html; charset=utf-8", "<p>page {{TOKEN}}</p>"};
  assets["/font.bin"] = {"application/octet-stream", std::string("\x00\x01\x02", 3)};
  return WebServer::start(settings, std::move(assets), WebHandlers{}, error);
}

TEST(WebServer, ServesItsAssetsOnlyWithTheToken) {
  std::string error;
  auto server = start(0, error);
  ASSERT_TRUE(server) << error;
  ASSERT_NE(server->port(), 0);
  EXPECT_EQ(server->page_url(), "http://127.0.0.1:" + std::to_string(server->port()) + "/?t=" + kToken);

  struct Case {
    std::string target;
    int status;
  };
  const std::string t = std::string("?t=") + kToken;
  const Case cases[] = {
      {"/" + t, 200},
      {"/font.bin" + t, 200},
      {"/", 403},                                          // no token
      {"/?t=0123456789abcdef0123456789abcdee", 403},       // one digit off
      {"/?t=0123456789abcdef", 403},                       // a prefix
      {"/font.bin", 403},
      {"/etc/passwd" + t, 404},                            // no files from disk
      {"/../CMakeLists.txt" + t, 404},
      {"/ws" + t, 404},                                    // the socket's path is no page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(http_get(server->port(), c.target).status, c.status);
  }
  EXPECT_EQ(http_get(server->port(), "/" + t).body, std::string("<p>page ") + kToken + "</p>");
  EXPECT_EQ(http_get(server->port(), "/font.bin" + t).body, std::string("\x00\x01\x02", 3));
  EXPECT_EQ(http_get(server->port(), "/" + t, "POST").status, 405);
  EXPECT_FALSE(server->has_page());
  EXPECT_FALSE(server->send("x"));
}

TEST(WebServer, TheSamePortCanBeTakenAgainOnceLetGo) {
  // What a hand-over's exec relies on: the new image listens where the old one did.
  std::string error;
  auto first = start(0, error);
  ASSERT_TRUE(first) << error;
  const uint16_t port = first->port();
  auto taken = start(port, error);
  EXPECT_FALSE(taken);
  EXPECT_NE(error.find(std::to_string(port)), std::string::npos) << error;
  first.reset();
  auto again = start(port, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(http_get(port, std::string("/?t=") + kToken).status, 200);
}

}  // namespace
}  // namespace korvanta
