#include "frontends/web/web_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "frontends/web/access_token.h"
#include "frontends/web/websocket_frames.h"

namespace korvanta {

using Clock = std::chrono::steady_clock;

struct WebServer::Connection {
  enum class State : uint8_t {
    head,     // its request is arriving
    socket,   // a WebSocket
    closing,  // what is left of `out` goes, then the connection closes
  };
  int fd = -1;
  State state = State::head;
  std::string in;
  std::string out;
  std::size_t out_at = 0;      // bytes of `out` written
  bool shut = false;           // no more writes (shutdown done)
  bool peer_done = false;      // the client sends no more; what is left of `out` still goes
  Clock::time_point deadline;  // for head and closing
  uint64_t serial = 0;         // the order connections came in
};

namespace {

using Connection = WebServer::Connection;
using State = Connection::State;

constexpr const char* kSocketPath = "/ws";
constexpr std::string_view kTokenPlaceholder = "{{TOKEN}}";
// An answer and the client's own close take a moment; one that does not
// read its answer is not waited for longer.
constexpr std::chrono::milliseconds kClosingLimit{5000};
// At the end, the page gets this long to take what was sent to it.
constexpr std::chrono::milliseconds kFinishLimit{500};
constexpr std::size_t kReadChunkBytes = 4096;
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr std::size_t kCompactBytes = 1u << 20;

std::string with_token(std::string body, const std::string& token) {
  for (std::size_t at = body.find(kTokenPlaceholder); at != std::string::npos;
       at = body.find(kTokenPlaceholder, at + token.size())) {
    body.replace(at, kTokenPlaceholder.size(), token);
  }
  return body;
}

int milliseconds_until(Clock::time_point when, Clock::time_point now) {
  if (when <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

WebServer::WebServer(const WebListener& listener, const std::string& token, std::map<std::string, WebAsset> assets,
                     WebHandlers handlers)
    : listener_fd_(listener.descriptor()),
      host_(listener.host()),
      port_(listener.port()),
      token_(token),
      assets_(std::move(assets)),
      handlers_(std::move(handlers)) {}

std::unique_ptr<WebServer> WebServer::start(const WebListener& listener, const std::string& token,
                                            std::map<std::string, WebAsset> assets, WebHandlers handlers,
                                            std::string& error) {
  std::unique_ptr<WebServer> server(new WebServer(listener, token, std::move(assets), std::move(handlers)));
  server->wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (server->wake_fd_ < 0) {
    error = std::string("the web frontend gets no event descriptor: ") + std::strerror(errno);
    return nullptr;
  }
  server->thread_ = std::thread([raw = server.get()] { raw->run(); });
  return server;
}

std::unique_ptr<WebServer> WebServer::start(const WebSettings& settings, std::map<std::string, WebAsset> assets,
                                            WebHandlers handlers, std::string& error) {
  std::unique_ptr<WebListener> listener = WebListener::listen(settings.host, settings.port, error);
  if (!listener) return nullptr;
  std::unique_ptr<WebServer> server = start(*listener, settings.token, std::move(assets), std::move(handlers), error);
  if (server) server->own_listener_ = std::move(listener);
  return server;
}

WebServer::~WebServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
}

std::string WebServer::page_url() const { return "http://" + host_ + ":" + std::to_string(port_) + "/?t=" + token_; }

void WebServer::wake() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t put = write(wake_fd_, &one, sizeof one);
}

bool WebServer::send(std::string_view bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!page_open_) return false;
    to_page_ += server_frame(WebSocketOpcode::binary, bytes);
  }
  wake();
  return true;
}

bool WebServer::has_page() const {
  std::lock_guard lock(mutex_);
  return page_open_;
}

void WebServer::drop_page() {
  {
    std::lock_guard lock(mutex_);
    drop_page_ = true;
  }
  wake();
}

bool WebServer::origin_allowed(std::string_view origin) const {
  const std::string port = ":" + std::to_string(port_);
  if (origin == "http://" + host_ + port) return true;
  return host_ == kDefaultWebHost && origin == "http://localhost" + port;
}

void WebServer::run() {
  std::vector<pollfd> polled;
  for (;;) {
    Clock::time_point now = Clock::now();
    polled.clear();
    polled.push_back({wake_fd_, POLLIN, 0});
    const bool accepting = now >= accept_again_;
    polled.push_back({accepting ? listener_fd_ : -1, POLLIN, 0});
    std::optional<Clock::time_point> soonest;
    if (!accepting) soonest = accept_again_;
    for (const auto& connection : connections_) {
      short events = connection->peer_done ? 0 : POLLIN;
      if (connection->out_at < connection->out.size()) events |= POLLOUT;
      polled.push_back({connection->fd, events, 0});
      if (connection->state != State::socket && (!soonest || connection->deadline < *soonest)) {
        soonest = connection->deadline;
      }
    }
    const int timeout = soonest ? milliseconds_until(*soonest, now) : -1;
    if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
    now = Clock::now();
    if ((polled[0].revents & POLLIN) != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(wake_fd_, &count, sizeof count);
    }
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    take_from_senders();
    // The connections polled are the first ones of the list; those accepted
    // below come after them.
    const std::size_t polled_connections = polled.size() - 2;
    for (std::size_t i = 0; i < polled_connections; ++i) {
      Connection& connection = *connections_[i];
      if (connection.fd >= 0) serve(connection, polled[i + 2].revents, now);
    }
    if ((polled[1].revents & POLLIN) != 0) accept_all(now);
    for (auto& connection : connections_) {
      if (connection->fd >= 0 && connection->state != State::socket && connection->deadline <= now) forget(*connection);
    }
    std::erase_if(connections_, [](const auto& connection) { return connection->fd < 0; });
    std::vector<std::function<void()>> told;
    told.swap(told_);
    for (const auto& call : told) call();
  }
  finish();
}

// Moves what send() queued into the page's connection, and drops the page
// when asked to.
void WebServer::take_from_senders() {
  std::string frames;
  bool drop = false;
  {
    std::lock_guard lock(mutex_);
    frames.swap(to_page_);
    drop = drop_page_;
    drop_page_ = false;
  }
  if (page_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (drop) {
    close_socket(*page_, kCloseNormal, now);
    return;
  }
  if (frames.empty()) return;
  page_->out += frames;
  if (page_->out.size() - page_->out_at > kPageBacklogLimitBytes) {
    close_socket(*page_, kClosePolicy, now);
    return;
  }
  write_out(*page_);
}

void WebServer::accept_all(Clock::time_point now) {
  for (;;) {
    const int fd = accept4(listener_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
      // Out of descriptors: the oldest connection but the page makes room,
      // or, with none to close, the waiting ones wait a moment longer.
      if (!make_room()) accept_again_ = now + kAcceptPause;
      return;
    }
    if (fd < 0) return;
    std::size_t open = 0;
    for (const auto& connection : connections_) open += connection->fd >= 0 ? 1 : 0;
    if (open >= kMostConnections) make_room();
    // A WebSocket frame goes out as one write, but a key's answer must not
    // wait for the page's delayed acknowledgement of the one before.
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->deadline = now + kRequestArrival;
    connection->serial = ++accepted_;
    connections_.push_back(std::move(connection));
  }
}

// Closes the oldest connection that is still sending its request, failing
// that the oldest but the page; false when there is none.
bool WebServer::make_room() {
  Connection* oldest = nullptr;
  for (const auto& connection : connections_) {
    if (connection->fd < 0 || connection.get() == page_) continue;
    const bool better = oldest == nullptr || (connection->state == State::head && oldest->state != State::head) ||
                        (connection->state == oldest->state && connection->serial < oldest->serial);
    if (better) oldest = connection.get();
  }
  if (oldest == nullptr) return false;
  forget(*oldest);
  return true;
}

void WebServer::serve(Connection& connection, short events, Clock::time_point now) {
  if (connection.peer_done && (events & (POLLERR | POLLHUP)) != 0) {
    forget(connection);
    return;
  }
  if ((events & POLLOUT) != 0) write_out(connection);
  if (connection.fd < 0 || (events & (POLLIN | POLLHUP | POLLERR)) == 0) return;
  char buffer[kReadChunkBytes];
  for (;;) {
    const ssize_t got = read(connection.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // A client that has said all it will may still read its answer.
    if (got == 0 && connection.state == State::closing && connection.out_at < connection.out.size()) {
      connection.peer_done = true;
      return;
    }
    if (got <= 0) {
      forget(connection);
      return;
    }
    // What a closing connection still sends is not read.
    if (connection.state == State::closing) continue;
    connection.in.append(buffer, static_cast<std::size_t>(got));
    if (connection.state == State::head) read_head(connection, now);
    if (connection.state == State::socket) read_frames(connection, now);
    if (connection.fd < 0) return;
  }
}

void WebServer::read_head(Connection& connection, Clock::time_point now) {
  HttpRequest request;
  std::size_t head_bytes = 0;
  const HeadStatus status = read_request_head(connection.in, request, head_bytes);
  if (status == HeadStatus::incomplete) return;
  if (status == HeadStatus::bad) {
    answer(connection, http_error("400 Bad Request", "Not a request this page's server reads."), now);
    return;
  }
  connection.in.erase(0, head_bytes);
  if (!same_token(token_, query_value(request.query, "t"))) {
    answer(connection,
           http_error("403 Forbidden", "This page needs the address with its token, as the kit printed it."), now);
    return;
  }
  if (request.method != "GET") {
    answer(connection, http_error("405 Method Not Allowed", "Only GET.", "Allow: GET\r\n"), now);
    return;
  }
  if (request.path == kSocketPath && !request.upgrade.empty()) {
    answer_upgrade(connection, request, now);
    return;
  }
  const auto asset = assets_.find(request.path);
  if (asset == assets_.end()) {
    answer(connection, http_error("404 Not Found", "Not here."), now);
    return;
  }
  answer(connection, http_response("200 OK", asset->second.content_type, with_token(asset->second.body, token_)), now);
}

void WebServer::answer_upgrade(Connection& connection, const HttpRequest& request, Clock::time_point now) {
  if (!names_token(request.upgrade, "websocket") || !names_token(request.connection, "upgrade") ||
      !sound_websocket_key(request.websocket_key)) {
    answer(connection, http_error("400 Bad Request", "Not a WebSocket handshake."), now);
    return;
  }
  if (request.websocket_version != "13") {
    answer(connection,
           http_error("426 Upgrade Required", "WebSocket version 13 only.", "Sec-WebSocket-Version: 13\r\n"), now);
    return;
  }
  if (!origin_allowed(request.origin)) {
    answer(connection, http_error("403 Forbidden", "Only the served page may connect."), now);
    return;
  }
  connection.state = State::socket;
  connection.out += websocket_handshake(request.websocket_key);
  if (page_ != nullptr) {
    // The first page keeps the session; a later one hears so and goes.
    connection.out += server_frame(WebSocketOpcode::text, kRefusedMessage);
    close_socket(connection, kClosePolicy, now);
    return;
  }
  page_ = &connection;
  {
    std::lock_guard lock(mutex_);
    page_open_ = true;
    to_page_.clear();
  }
  write_out(connection);
  if (handlers_.connected) told_.push_back(handlers_.connected);
}

void WebServer::read_frames(Connection& connection, Clock::time_point now) {
  while (connection.fd >= 0 && connection.state == State::socket) {
    ClientFrame frame;
    std::size_t frame_bytes = 0;
    uint16_t close_code = 0;
    const FrameStatus status = read_client_frame(connection.in, frame, frame_bytes, close_code);
    if (status == FrameStatus::incomplete) return;
    if (status == FrameStatus::bad) {
      close_socket(connection, close_code, now);
      return;
    }
    connection.in.erase(0, frame_bytes);
    switch (static_cast<WebSocketOpcode>(frame.opcode)) {
      case WebSocketOpcode::close:
        close_socket(connection, kCloseNormal, now);
        return;
      case WebSocketOpcode::ping:
        connection.out += server_frame(WebSocketOpcode::pong, frame.payload);
        write_out(connection);
        continue;
      case WebSocketOpcode::pong:
        continue;
      case WebSocketOpcode::text:
        break;
      default:
        // Pages send short text messages in one frame.
        close_socket(connection, kCloseUnacceptable, now);
        return;
    }
    if (&connection != page_ || !frame.final || frame.payload.size() > kPageMessageLimitBytes) {
      close_socket(connection, frame.final ? kCloseTooBig : kCloseUnacceptable, now);
      return;
    }
    std::optional<PageMessage> message = parse_page_message(frame.payload);
    if (!message) {
      close_socket(connection, kClosePolicy, now);
      return;
    }
    if (handlers_.message) told_.push_back([this, message = std::move(*message)] { handlers_.message(message); });
  }
}

// Sends `text`, then closes: every answer but a WebSocket's ends its connection.
void WebServer::answer(Connection& connection, std::string text, Clock::time_point now) {
  connection.out += text;
  connection.state = State::closing;
  connection.deadline = now + kClosingLimit;
  write_out(connection);
}

void WebServer::close_socket(Connection& connection, uint16_t code, Clock::time_point now) {
  if (&connection == page_) page_gone();
  if (connection.state == State::closing) return;
  connection.out += server_frame(WebSocketOpcode::close, close_payload(code));
  connection.state = State::closing;
  connection.deadline = now + kClosingLimit;
  write_out(connection);
}

void WebServer::write_out(Connection& connection) {
  while (connection.out_at < connection.out.size()) {
    const ssize_t put = ::send(connection.fd, connection.out.data() + connection.out_at,
                               connection.out.size() - connection.out_at, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (put < 0) {
      forget(connection);
      return;
    }
    connection.out_at += static_cast<std::size_t>(put);
    // A page that reads slowly but never catches up keeps only what it has not read.
    if (connection.out_at >= kCompactBytes && connection.out_at < connection.out.size()) {
      connection.out.erase(0, connection.out_at);
      connection.out_at = 0;
    }
  }
  connection.out.clear();
  connection.out_at = 0;
  // All said: the client's end of the connection closes it, or the limit does.
  if (connection.state == State::closing && !connection.shut) {
    shutdown(connection.fd, SHUT_WR);
    connection.shut = true;
  }
  if (connection.peer_done) forget(connection);
}

void WebServer::forget(Connection& connection) {
  if (&connection == page_) page_gone();
  if (connection.fd >= 0) close(connection.fd);
  connection.fd = -1;
}

void WebServer::page_gone() {
  page_ = nullptr;
  {
    std::lock_guard lock(mutex_);
    page_open_ = false;
    to_page_.clear();
  }
  if (handlers_.disconnected) told_.push_back(handlers_.disconnected);
}

// The page gets what it was sent and a close; the other connections are
// simply closed. The listener is left as it is, for whoever serves next.
void WebServer::finish() {
  take_from_senders();
  Connection* page = page_;
  if (page != nullptr) close_socket(*page, kCloseGoingAway, Clock::now());
  const Clock::time_point give_up = Clock::now() + kFinishLimit;
  while (page != nullptr && page->fd >= 0) {
    const Clock::time_point now = Clock::now();
    if (now >= give_up) break;
    pollfd polled{page->fd, static_cast<short>(POLLIN | (page->out_at < page->out.size() ? POLLOUT : 0)), 0};
    if (poll(&polled, 1, milliseconds_until(give_up, now)) <= 0) break;
    // The page answers the close with its own and then ends the connection.
    serve(*page, polled.revents, Clock::now());
  }
  for (auto& connection : connections_) forget(*connection);
  connections_.clear();
  std::vector<std::function<void()>> told;
  told.swap(told_);
  for (const auto& call : told) call();
}

}  // namespace korvanta
