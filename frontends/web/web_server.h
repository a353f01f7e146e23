// The web frontend's HTTP and WebSocket server: the page and its assets
// from memory, never a file from disk, only to requests that carry the
// access token ("?t=TOKEN"); one WebSocket at "/ws" for the page that
// controls the session, whose Origin must be the served address. A second
// page that connects meanwhile is told "refused" and closed.
//
// One thread serves every connection from one poll loop on non-blocking
// sockets, so no number of connections that send nothing, or send a
// request a byte at a time, holds up another: each request must arrive
// whole within kRequestArrival, every answer closes its connection, and
// when kMostConnections are open a new one pushes out the oldest that has
// not been answered. The page's own WebSocket is never pushed out.
// The handlers run on the server's thread; send() may be called from any.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontends/web/http_request.h"
#include "frontends/web/page_message.h"
#include "frontends/web/web_listener.h"
#include "frontends/web/web_settings.h"

namespace korvanta {

// What the server sends once it has checked a second page's token and Origin.
inline constexpr std::string_view kRefusedMessage = "refused";

// A browser sends its request at once; a client still sending after this
// is dropped.
inline constexpr std::chrono::milliseconds kRequestArrival{5000};
// Well below the usual 1024 descriptors a process may hold.
inline constexpr std::size_t kMostConnections = 256;
// What may wait unsent for a page that stopped reading (a frozen tab);
// beyond it the page is dropped, and it gets the whole screen when it is back.
inline constexpr std::size_t kPageBacklogLimitBytes = 16u << 20;

struct WebAsset {
  std::string content_type;
  std::string body;  // "{{TOKEN}}" in it becomes the token
};

struct WebHandlers {
  std::function<void()> connected;                  // a page took control
  std::function<void(const PageMessage&)> message;  // a good message of that page
  std::function<void()> disconnected;               // that page went away
};

class WebServer {
 public:
  // Serves on `listener` (not owned; it must outlive the server) to
  // requests with `token`; null with `error` set when the thread cannot be
  // had. The handlers must outlive the server.
  static std::unique_ptr<WebServer> start(const WebListener& listener, const std::string& token,
                                          std::map<std::string, WebAsset> assets, WebHandlers handlers,
                                          std::string& error);
  // Listens at `settings` (token already chosen) itself.
  static std::unique_ptr<WebServer> start(const WebSettings& settings, std::map<std::string, WebAsset> assets,
                                          WebHandlers handlers, std::string& error);
  // Sends the page what was sent to it and a close, drops every other
  // connection and stops the thread; the listener stays open.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  uint16_t port() const { return port_; }
  // The page's address with the token, for a person to open.
  std::string page_url() const;

  // Sends one binary message to the controlling page; false when there is none.
  bool send(std::string_view bytes);
  bool has_page() const;
  // Closes the controlling page's connection.
  void drop_page();

  struct Connection;

 private:
  WebServer(const WebListener& listener, const std::string& token, std::map<std::string, WebAsset> assets,
            WebHandlers handlers);
  void run();
  void wake();
  void take_from_senders();
  void accept_all(std::chrono::steady_clock::time_point now);
  void serve(Connection& connection, short events, std::chrono::steady_clock::time_point now);
  void read_head(Connection& connection, std::chrono::steady_clock::time_point now);
  void answer_upgrade(Connection& connection, const HttpRequest& request, std::chrono::steady_clock::time_point now);
  void read_frames(Connection& connection, std::chrono::steady_clock::time_point now);
  void answer(Connection& connection, std::string response, std::chrono::steady_clock::time_point now);
  void close_socket(Connection& connection, uint16_t code, std::chrono::steady_clock::time_point now);
  void write_out(Connection& connection);
  bool make_room();
  void forget(Connection& connection);
  void page_gone();
  void finish();
  bool origin_allowed(std::string_view origin) const;

  std::unique_ptr<WebListener> own_listener_;
  const int listener_fd_;
  const std::string host_;
  const uint16_t port_;
  const std::string token_;
  const std::map<std::string, WebAsset> assets_;
  const WebHandlers handlers_;
  int wake_fd_ = -1;

  // The server thread's own.
  std::vector<std::unique_ptr<Connection>> connections_;
  Connection* page_ = nullptr;
  uint64_t accepted_ = 0;
  std::chrono::steady_clock::time_point accept_again_;  // no accepting before (out of descriptors)
  std::vector<std::function<void()>> told_;             // handler calls, made outside the lock

  mutable std::mutex mutex_;  // guards the members below
  bool page_open_ = false;
  std::string to_page_;  // frames for the page the server thread has not taken yet
  bool drop_page_ = false;
  bool stop_ = false;

  std::thread thread_;
};

}  // namespace korvanta
