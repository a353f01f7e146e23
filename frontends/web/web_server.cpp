/*
 * Runs civetweb and lets one page at a time hold the session. A WebSocket passes through
 * check_socket, which claims the session, then socket_ready, which makes it the controlling page,
 * then socket_data for each message, and last socket_closed, which frees the place. The claim and
 * the page pointer are shared between civetweb's threads and the callers of send() under one
 * mutex. The handlers are called with that mutex released, so they may call back into the server.
 */
#include "frontends/web/web_server.h"

#include <cstring>

#include "frontends/web/access_token.h"
#include "frontends/web/civetweb_calls.h"

namespace korvanta {
namespace {

constexpr const char* kSocketPath = "/ws";
constexpr const char* kTokenPlaceholder = "{{TOKEN}}";
// An open WebSocket keeps one of civetweb's worker threads busy, so there must be more than one
// for the page's assets and a second page to be answered.
constexpr int kServerThreads = 4;
// An idle page sends nothing for long; civetweb must not drop it.
constexpr const char* kSocketTimeoutMs = "3600000";
// civetweb writes a WebSocket frame's header and its payload with two
// sends; with Nagle's algorithm the payload would wait for the page's
// (delayed) acknowledgement of the header, some 40 ms, before the page
// could draw a key's answer.
constexpr const char* kNoDelay = "1";

// civetweb's own lines about failed connections would land in the
// person's terminal; the frontend says what matters itself.
int quiet_log(const mg_connection*, const char*) { return 1; }

// Works on its own copy, so the stored asset keeps its placeholders. The search resumes behind the
// inserted token, which is therefore never scanned itself.
std::string with_token(std::string body, const std::string& token) {
  for (std::size_t at = body.find(kTokenPlaceholder); at != std::string::npos;
       at = body.find(kTokenPlaceholder, at + token.size())) {
    body.replace(at, std::strlen(kTokenPlaceholder), token);
  }
  return body;
}

// A request without a query has a null query string, which is treated as an empty one.
bool token_of(const CivetwebCalls& mg, const mg_connection* conn, const std::string& token) {
  const mg_request_info* info = mg.get_request_info(conn);
  const char* query = info->query_string;
  return same_token(token, query_value(query == nullptr ? "" : query, "t"));
}

}  // namespace

WebServer::WebServer(const WebSettings& settings, std::map<std::string, WebAsset> assets, WebHandlers handlers)
    : settings_(settings), assets_(std::move(assets)), handlers_(std::move(handlers)) {}

std::unique_ptr<WebServer> WebServer::start(const WebSettings& settings, std::map<std::string, WebAsset> assets,
                                            WebHandlers handlers, std::string& error) {
  const CivetwebCalls* calls = civetweb_calls(error);
  if (calls == nullptr) return nullptr;
  std::unique_ptr<WebServer> server(new WebServer(settings, std::move(assets), std::move(handlers)));
  server->mg_ = calls;
  const CivetwebCalls& mg = *calls;
  mg.init_library(0);
  // These strings are named variables because the options array holds bare pointers into them,
  // which must stay valid until civetweb has started.
  const std::string ports = settings.host + ":" + std::to_string(settings.port);
  const std::string threads = std::to_string(kServerThreads);
  // No document_root: civetweb serves no file, only the handlers below.
  const char* options[] = {"listening_ports", ports.c_str(),       "num_threads", threads.c_str(),
                           "websocket_timeout_ms", kSocketTimeoutMs, "enable_directory_listing", "no",
                           "tcp_nodelay", kNoDelay, nullptr};
  mg_callbacks callbacks{};
  callbacks.log_message = quiet_log;
  server->context_ = mg.start(&callbacks, server.get(), options);
  if (server->context_ == nullptr) {
    error = "the web frontend cannot listen at " + ports + " (is the port taken?)";
    return nullptr;
  }
  mg_server_port listening[1]{};
  if (mg.get_server_ports(server->context_, 1, listening) < 1) {
    error = "the web frontend cannot tell the port it listens at";
    // Returning here destroys the server object, whose destructor stops the context already
    // started.
    return nullptr;
  }
  // Must be known before the handlers are registered: with port 0 in the settings, the Origin
  // check could otherwise not match the real address.
  server->port_ = static_cast<uint16_t>(listening[0].port);
  mg.set_request_handler(server->context_, "/", &WebServer::serve_http, server.get());
  mg.set_websocket_handler(server->context_, kSocketPath, &WebServer::check_socket, &WebServer::socket_ready,
                           &WebServer::socket_data, &WebServer::socket_closed, server.get());
  return server;
}

// Runs before the members are destroyed, because civetweb's threads may still call the static
// handlers with this object until the stop returns. There is no context when the start failed.
WebServer::~WebServer() {
  if (context_ != nullptr) mg_->stop(context_);
}

// Uses the port really listened at, as the one in the settings may be 0.
std::string WebServer::page_url() const {
  return "http://" + settings_.host + ":" + std::to_string(port_) + "/?t=" + settings_.token;
}

// The token is checked first, so a request without it gets 403 whether or not the path exists. The
// returned status tells civetweb that the request has been handled.
int WebServer::serve_http(mg_connection* conn, void* self) {
  auto& server = *static_cast<WebServer*>(self);
  const CivetwebCalls& mg = *server.mg_;
  const mg_request_info* info = mg.get_request_info(conn);
  if (!token_of(mg, conn, server.settings_.token)) {
    mg.send_http_error(conn, 403, "%s", "This page needs the address with its token, as the kit printed it.");
    return 403;
  }
  if (std::strcmp(info->request_method, "GET") != 0) {
    mg.send_http_error(conn, 405, "%s", "Only GET.");
    return 405;
  }
  const auto asset = server.assets_.find(info->local_uri == nullptr ? "" : info->local_uri);
  if (asset == server.assets_.end()) {
    mg.send_http_error(conn, 404, "%s", "Not here.");
    return 404;
  }
  // The length in the header must be that of the body after replacement, so the body is completed
  // before the header goes out.
  const std::string body = with_token(asset->second.body, server.settings_.token);
  mg.send_http_ok(conn, asset->second.content_type.c_str(), static_cast<long long>(body.size()));
  mg.write(conn, body.data(), body.size());
  return 200;
}

bool WebServer::origin_allowed(std::string_view origin) const {
  const std::string port = ":" + std::to_string(port_);
  if (origin == "http://" + settings_.host + port) return true;
  return settings_.host == kDefaultWebHost && origin == "http://localhost" + port;
}

// A non-zero result makes civetweb refuse the handshake. A request without an Origin header is
// refused as well.
int WebServer::check_socket(const mg_connection* conn, void* self) {
  auto& server = *static_cast<WebServer*>(self);
  const char* origin = server.mg_->get_header(conn, "Origin");
  if (!token_of(*server.mg_, conn, server.settings_.token) || origin == nullptr || !server.origin_allowed(origin)) return 1;
  std::lock_guard lock(server.mutex_);
  // The first page claims the session; a later one is accepted only to be
  // told so (socket_ready).
  if (server.claimed_ == nullptr) server.claimed_ = conn;
  return 0;
}

void WebServer::socket_ready(mg_connection* conn, void* self) {
  auto& server = *static_cast<WebServer*>(self);
  {
    std::lock_guard lock(server.mutex_);
    if (server.claimed_ == conn && server.page_ == nullptr) {
      // Set before the connected handler runs, so an update triggered by it already finds the
      // page.
      server.page_ = conn;
    } else {
      server.mg_->websocket_write(conn, MG_WEBSOCKET_OPCODE_TEXT, kRefusedMessage.data(), kRefusedMessage.size());
      server.mg_->websocket_write(conn, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
      return;
    }
  }
  if (server.handlers_.connected) server.handlers_.connected();
}

int WebServer::socket_data(mg_connection* conn, int bits, char* data, size_t length, void* self) {
  auto& server = *static_cast<WebServer*>(self);
  // The low four bits are the opcode and the top bit marks the last frame of a message: 0x81 is a
  // complete text message. Returning 0 closes the connection, 1 keeps it open.
  const int opcode = bits & 0x0F;
  const bool final_frame = (bits & 0x80) != 0;
  if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
  if (opcode == MG_WEBSOCKET_OPCODE_PING || opcode == MG_WEBSOCKET_OPCODE_PONG) return 1;
  {
    std::lock_guard lock(server.mutex_);
    // A page that was refused may still send before its connection closes; its messages end here.
    if (conn != server.page_) return 0;
  }
  // Pages send short text messages in one frame; anything else ends the
  // connection.
  if (opcode != MG_WEBSOCKET_OPCODE_TEXT || !final_frame || length > kPageMessageLimitBytes) return 0;
  // The data has no terminating zero, so it is passed on with its length.
  auto message = parse_page_message(std::string_view(data, length));
  if (!message) return 0;
  if (server.handlers_.message) server.handlers_.message(*message);
  return 1;
}

// Only the controlling page's end is reported. A refused page leaves both pointers alone, and a
// claim that never became the page is freed without a call to the handler.
void WebServer::socket_closed(const mg_connection* conn, void* self) {
  auto& server = *static_cast<WebServer*>(self);
  bool was_page = false;
  {
    std::lock_guard lock(server.mutex_);
    if (server.claimed_ == conn) server.claimed_ = nullptr;
    if (server.page_ == conn) {
      server.page_ = nullptr;
      was_page = true;
    }
  }
  if (was_page && server.handlers_.disconnected) server.handlers_.disconnected();
}

bool WebServer::send(std::string_view bytes) {
  // Held during the write, so socket_closed cannot clear the page while it is in use and two
  // senders do not overlap.
  std::lock_guard lock(mutex_);
  if (page_ == nullptr) return false;
  if (mg_->websocket_write(page_, MG_WEBSOCKET_OPCODE_BINARY, bytes.data(), bytes.size()) < 0) return false;
  return true;
}

bool WebServer::has_page() const {
  std::lock_guard lock(mutex_);
  return page_ != nullptr;
}

// Only sends the close frame; page_ stays set until socket_closed clears it.
void WebServer::drop_page() {
  std::lock_guard lock(mutex_);
  if (page_ != nullptr) mg_->websocket_write(page_, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "", 0);
}

}  // namespace korvanta
