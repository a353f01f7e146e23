// The listening socket the page's server accepts on. A session keeps one
// for as long as it lives: the leading program makes it (or is given one),
// and a hand-over's exec passes its descriptor to the new image, which
// serves on it, so the port is never free while the session lives and no
// other program can take it and the page's token with it. Connections that
// come meanwhile wait in the socket's queue for the new image.
//
//   KORVANTA_WEB_LISTENER_FD  a listening socket whoever starts the session
//                             gives it (make demo); it stays theirs and
//                             outlives the session, so the page waits at
//                             the address for the next program
//   KORVANTA_WEB_SESSION_FD   set by the kit: the session's own listener,
//                             for the image a hand-over execs
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frontends/web/web_settings.h"

namespace korvanta {

inline constexpr std::string_view kWebListenerVariable = "KORVANTA_WEB_LISTENER_FD";
inline constexpr std::string_view kWebSessionListenerVariable = "KORVANTA_WEB_SESSION_FD";

class WebListener {
 public:
  // Listens at `host`:`port` (0: a free port); null with `error` set (one
  // line naming the address) when it cannot.
  static std::unique_ptr<WebListener> listen(const std::string& host, uint16_t port, std::string& error);
  // Takes over the inherited descriptor `text` names, which must be a
  // listening IPv4 TCP socket; null with `error` set when it is none.
  // `variable` names where the text came from, for the error.
  static std::unique_ptr<WebListener> adopt(std::string_view text, std::string_view variable, std::string& error);
  // Closes this process's descriptor (whoever gave it keeps theirs).
  ~WebListener();
  WebListener(const WebListener&) = delete;
  WebListener& operator=(const WebListener&) = delete;

  int descriptor() const { return descriptor_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }

  // The coming exec keeps the descriptor open (a hand-over); keep_from_exec
  // undoes it should the exec fail. Otherwise every exec closes it, so no
  // other program the session runs can accept on it.
  void pass_to_exec();
  void keep_from_exec();

 private:
  explicit WebListener(int descriptor) : descriptor_(descriptor) {}
  bool read_address(std::string& error);

  int descriptor_ = -1;
  std::string host_;
  uint16_t port_ = 0;
};

// The listener a web session's leading program serves on, and whether it
// outlives the session (it was given from outside).
struct SessionListener {
  std::unique_ptr<WebListener> listener;
  bool outlives_session = false;
};

// Chooses the listener: the session's own one an earlier image of this
// process passed on (`session_fd`, taken only by an image that a hand-over
// started, `handed_over`), else the one whoever started the session gives
// (`given_fd`), else a new one at `settings`' address. Null listener with
// `error` set when none can be had. The variables' values come as text
// (null or empty: unset).
SessionListener choose_session_listener(bool handed_over, const char* session_fd, const char* given_fd,
                                        const WebSettings& settings, std::string& error);

}  // namespace korvanta
