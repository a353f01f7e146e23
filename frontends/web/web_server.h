// The web frontend's HTTP and WebSocket server (civetweb): the page and its
// assets from memory, never a file from disk, only to requests that carry
// the access token ("?t=TOKEN"); one WebSocket at "/ws" for the page that
// controls the session, whose Origin must be the served address. A second
// page that connects meanwhile is told "refused" and closed.
// The handlers run on civetweb's threads; send() may be called from any.
#pragma once

#include <civetweb.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "frontends/web/civetweb_calls.h"
#include "frontends/web/page_message.h"
#include "frontends/web/web_settings.h"

namespace korvanta {

// What the server sends once it has checked a page's token and Origin.
inline constexpr std::string_view kRefusedMessage = "refused";

struct WebAsset {
  std::string content_type;
  std::string body;   // "{{TOKEN}}" in it becomes the token
};

struct WebHandlers {
  std::function<void()> connected;                         // a page took control
  std::function<void(const PageMessage&)> message;         // a good message of that page
  std::function<void()> disconnected;                      // that page went away
};

class WebServer {
 public:
  // Listens at `settings` (token already chosen); null with `error` set
  // when the address cannot be had. The handlers must outlive the server.
  static std::unique_ptr<WebServer> start(const WebSettings& settings, std::map<std::string, WebAsset> assets,
                                          WebHandlers handlers, std::string& error);
  // Closes every connection and stops civetweb's threads.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  uint16_t port() const { return port_; }
  // The page's address with the token, for a person to open.
  std::string page_url() const;

  // Sends one binary message to the controlling page; false when there is
  // none or the write failed (the page is then dropped).
  bool send(std::string_view bytes);
  bool has_page() const;
  // Closes the controlling page's connection.
  void drop_page();

 private:
  WebServer(const WebSettings& settings, std::map<std::string, WebAsset> assets, WebHandlers handlers);
  static int serve_http(mg_connection* conn, void* self);
  static int check_socket(const mg_connection* conn, void* self);
  static void socket_ready(mg_connection* conn, void* self);
  static int socket_data(mg_connection* conn, int bits, char* data, size_t length, void* self);
  static void socket_closed(const mg_connection* conn, void* self);
  bool origin_allowed(std::string_view origin) const;

  const WebSettings settings_;
  const std::map<std::string, WebAsset> assets_;
  const WebHandlers handlers_;
  const CivetwebCalls* mg_ = nullptr;
  uint16_t port_ = 0;
  mg_context* context_ = nullptr;

  mutable std::mutex mutex_;
  // The page in control and whether it has been accepted; null for none.
  const mg_connection* claimed_ = nullptr;
  mg_connection* page_ = nullptr;
};

}  // namespace korvanta
