/*
 * Gets the web session its listening IPv4 socket, either by opening a new one or by taking over an
 * inherited descriptor, and controls whether that descriptor survives an exec.
 * choose_session_listener picks the source; listen() and adopt() both end in read_address, so host
 * and port always come from the socket itself. For a hand-over, pass_to_exec must run before the
 * exec, and the new image then adopts the descriptor by its number.
 */
#include "frontends/web/web_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

namespace korvanta {
namespace {

// Connections that come while no image accepts (a hand-over's exec) wait
// here; the kernel caps it at its own limit.
constexpr int kListenQueue = SOMAXCONN;

// A failed query gives -1, which equals none of the values adopt() looks for, so one comparison
// covers both failure and mismatch.
int socket_option(int descriptor, int option) {
  int value = -1;
  socklen_t length = sizeof value;
  if (getsockopt(descriptor, SOL_SOCKET, option, &value, &length) != 0) return -1;
  return value;
}

}  // namespace

std::unique_ptr<WebListener> WebListener::listen(const std::string& host, uint16_t port, std::string& error) {
  const std::string address = host + ":" + std::to_string(port);
  sockaddr_in place{};
  place.sin_family = AF_INET;
  place.sin_port = htons(port);
  if (inet_pton(AF_INET, host.c_str(), &place.sin_addr) != 1) {
    error = "the web frontend cannot listen at " + address + ": no IPv4 address";
    return nullptr;
  }
  // Setting close-on-exec at creation leaves no moment in which another thread's fork and exec
  // could inherit the socket.
  const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    error = std::string("the web frontend gets no socket: ") + std::strerror(errno);
    return nullptr;
  }
  // Owned from here on, so each failing return below closes the descriptor.
  std::unique_ptr<WebListener> listener(new WebListener(descriptor));
  // A port this kit served before may still hold connections in TIME_WAIT;
  // a port that anything listens at stays refused all the same.
  const int yes = 1;
  setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (bind(descriptor, reinterpret_cast<const sockaddr*>(&place), sizeof place) != 0 ||
      ::listen(descriptor, kListenQueue) != 0) {
    // errno is read before the return, where closing the socket could change it.
    error = errno == EADDRINUSE ? "the web frontend cannot listen at " + address + " (is the port taken?)"
                                : "the web frontend cannot listen at " + address + ": " + std::strerror(errno);
    return nullptr;
  }
  // With port 0 the kernel has chosen a port by now, and this is where it becomes known.
  if (!listener->read_address(error)) return nullptr;
  return listener;
}

std::unique_ptr<WebListener> WebListener::adopt(std::string_view text, std::string_view variable, std::string& error) {
  const std::string bad =
      std::string(variable) + " must name a listening IPv4 TCP socket, not '" + std::string(text) + "'";
  int descriptor = -1;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), descriptor);
  // The whole text must be the number: "7x" parses as 7 but stops before its end and is refused.
  // The tests run left to right, so the system calls see only a parsed, non-negative descriptor.
  // One that fails here is left open, as it is not yet owned.
  if (text.empty() || failure != std::errc() || end != text.data() + text.size() || descriptor < 0 ||
      fcntl(descriptor, F_GETFD) < 0 || socket_option(descriptor, SO_DOMAIN) != AF_INET ||
      socket_option(descriptor, SO_TYPE) != SOCK_STREAM || socket_option(descriptor, SO_ACCEPTCONN) != 1) {
    error = bad;
    return nullptr;
  }
  std::unique_ptr<WebListener> listener(new WebListener(descriptor));
  // A descriptor that came through an exec has close-on-exec clear, so it is set again here.
  listener->keep_from_exec();
  const int flags = fcntl(descriptor, F_GETFL);
  // Unlike close-on-exec, O_NONBLOCK belongs to the open socket and so also holds for whoever else
  // has a descriptor for it.
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0 || !listener->read_address(error)) {
    // read_address has written its own message if it was the one to fail.
    if (error.empty()) error = bad;
    return nullptr;
  }
  return listener;
}

WebListener::~WebListener() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool WebListener::read_address(std::string& error) {
  sockaddr_in place{};
  socklen_t length = sizeof place;
  char text[INET_ADDRSTRLEN] = {};
  if (getsockname(descriptor_, reinterpret_cast<sockaddr*>(&place), &length) != 0 || place.sin_family != AF_INET ||
      inet_ntop(AF_INET, &place.sin_addr, text, sizeof text) == nullptr) {
    error = std::string("the web frontend cannot tell the address it listens at: ") + std::strerror(errno);
    return false;
  }
  host_ = text;
  port_ = ntohs(place.sin_port);
  return true;
}

void WebListener::pass_to_exec() {
  // The flags are read first so that only the close-on-exec bit changes.
  const int flags = fcntl(descriptor_, F_GETFD);
  if (flags >= 0) fcntl(descriptor_, F_SETFD, flags & ~FD_CLOEXEC);
}

void WebListener::keep_from_exec() {
  const int flags = fcntl(descriptor_, F_GETFD);
  if (flags >= 0) fcntl(descriptor_, F_SETFD, flags | FD_CLOEXEC);
}

SessionListener choose_session_listener(bool handed_over, const char* session_fd, const char* given_fd,
                                        const WebSettings& settings, std::string& error) {
  SessionListener chosen;
  // The first variable that applies decides: if adopting its descriptor fails, the listener stays
  // null and no later source is tried. Without a hand-over, session_fd is ignored even when set.
  if (handed_over && session_fd != nullptr && *session_fd != '\0') {
    chosen.listener = WebListener::adopt(session_fd, kWebSessionListenerVariable, error);
  } else if (given_fd != nullptr && *given_fd != '\0') {
    chosen.listener = WebListener::adopt(given_fd, kWebListenerVariable, error);
    chosen.outlives_session = true;
  } else {
    chosen.listener = WebListener::listen(settings.host, settings.port, error);
  }
  return chosen;
}

}  // namespace korvanta
