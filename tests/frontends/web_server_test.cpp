#include "frontends/web/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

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

// A connection to the server that stays open: connected, half a request sent.
int open_connection(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char partial[] = "GET / HTTP/1.1\r\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      write(fd, partial, sizeof partial - 1) != static_cast<ssize_t>(sizeof partial - 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

// The server's end of the connection `client` (the server runs in this
// process): the descriptor whose peer is the client's address; -1 if none.
int server_end_of(int client) {
  sockaddr_in mine{};
  socklen_t length = sizeof mine;
  if (getsockname(client, reinterpret_cast<sockaddr*>(&mine), &length) != 0) return -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    length = sizeof peer;
    if (fd == client || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    if (peer.sin_family == AF_INET && peer.sin_port == mine.sin_port && peer.sin_addr.s_addr == mine.sin_addr.s_addr) {
      return fd;
    }
  }
  return -1;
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
      {"/", 403},                                     // no token
      {"/?t=0123456789abcdef0123456789abcdee", 403},  // one digit off
      {"/?t=0123456789abcdef", 403},                  // a prefix
      {"/font.bin", 403},
      {"/etc/passwd" + t, 404},  // no files from disk
      {"/../CMakeLists.txt" + t, 404},
      {"/ws" + t, 404},  // the socket's path is no page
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

// A WebSocket frame goes out as two writes (header, payload): with Nagle's
// algorithm the payload would wait for the page's delayed acknowledgement
// of the header, tens of milliseconds, before a key's answer is drawn.
TEST(WebServer, ItsConnectionsSendSmallWritesAtOnce) {
  std::string error;
  auto server = start(0, error);
  ASSERT_TRUE(server) << error;
  const int client = open_connection(server->port());
  ASSERT_GE(client, 0);
  // The server takes the connection in a thread of its own: wait for it.
  int no_delay = 0;
  int server_end = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (no_delay == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_end = server_end_of(client);
    if (server_end < 0) continue;
    socklen_t length = sizeof no_delay;
    getsockopt(server_end, IPPROTO_TCP, TCP_NODELAY, &no_delay, &length);
  }
  close(client);
  ASSERT_GE(server_end, 0) << "the server never took the connection";
  EXPECT_NE(no_delay, 0) << "Nagle's algorithm holds the server's small writes back";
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

// A page's WebSocket over a plain socket: the handshake done, frames sent
// as given, what the server sends read back.
class SocketClient {
 public:
  explicit SocketClient(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const std::string request = "GET /ws?t=" + std::string(kToken) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                "Origin: http://127.0.0.1:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    put(request);
    while (received_.find("\r\n\r\n") == std::string::npos && read_some()) {
    }
    handshake_ = received_.substr(0, received_.find("\r\n\r\n"));
    received_.erase(0, handshake_.size() + 4);
  }
  ~SocketClient() { close(fd_); }
  const std::string& handshake() const { return handshake_; }
  void put(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // A text frame, masked as a client must send it or not.
  void send_text(const std::string& text, bool masked) {
    std::string frame = {static_cast<char>(0x81), static_cast<char>((masked ? 0x80 : 0) | text.size())};
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    if (masked) frame.append(mask, 4);
    for (std::size_t i = 0; i < text.size(); ++i)
      frame.push_back(masked ? static_cast<char>(text[i] ^ mask[i % 4]) : text[i]);
    put(frame);
  }
  // Reads until the server closes the connection or a second passes; true
  // when it closed.
  bool closed_by_server() {
    while (read_some()) {
    }
    return ended_;
  }
  const std::string& received() const { return received_; }

 private:
  bool read_some() {
    pollfd polled{fd_, POLLIN, 0};
    if (poll(&polled, 1, 500) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    received_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int fd_;
  std::string handshake_;
  std::string received_;
  bool ended_ = false;
};

// A client frame must be masked: the page's connection ends at the first
// that is not, and nothing of it reaches the frontend.
TEST(WebServer, AnUnmaskedFrameEndsThePagesConnection) {
  for (const bool masked : {true, false}) {
    SCOPED_TRACE(masked ? "masked" : "unmasked");
    std::atomic<int> messages{0};
    WebHandlers handlers;
    handlers.message = [&](const PageMessage&) { messages.fetch_add(1); };
    WebSettings settings;
    settings.token = kToken;
    std::string error;
    auto server = WebServer::start(settings, {}, handlers, error);
    ASSERT_TRUE(server) << error;
    SocketClient client(server->port());
    ASSERT_EQ(client.handshake().rfind("HTTP/1.1 101 ", 0), 0u) << client.handshake();
    client.send_text("f 1", masked);
    EXPECT_EQ(client.closed_by_server(), !masked);
    EXPECT_EQ(messages.load(), masked ? 1 : 0);
    // The close the server sends says why: 1002, a protocol error.
    if (!masked) {
      EXPECT_EQ(client.received(), std::string("\x88\x02\x03\xEA", 4));
    }
  }
}

// What a hand-over relies on: while no server runs on the listener, a
// connection waits in its queue, and the next server answers it.
TEST(WebServer, AConnectionMadeBetweenTwoServersIsAnsweredByTheNext) {
  std::string error;
  auto listener = WebListener::listen("127.0.0.1", 0, error);
  ASSERT_TRUE(listener) << error;
  std::map<std::string, WebAsset> assets;
  assets["/"] = {"text/plain", "second"};
  auto first = WebServer::start(*listener, kToken, {}, WebHandlers{}, error);
  ASSERT_TRUE(first) << error;
  first.reset();
  Reply reply;
  std::thread asking([&] { reply = http_get(listener->port(), std::string("/?t=") + kToken); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto second = WebServer::start(*listener, kToken, assets, WebHandlers{}, error);
  ASSERT_TRUE(second) << error;
  asking.join();
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "second");
}

}  // namespace
}  // namespace korvanta
