/*
 * Checks how a web session comes by its listening socket: adopting a descriptor named in text,
 * opening one of its own, or choosing between them after a hand-over. Real loopback sockets are
 * used, and the port a listener reports shows which socket it holds. The tests also follow the
 * close-on-exec flag, which decides whether a descriptor survives an exec.
 */
#include "frontends/web/web_listener.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

bool closes_on_exec(int descriptor) { return (fcntl(descriptor, F_GETFD) & FD_CLOEXEC) != 0; }

// A socket of `type`, bound to a free port of 127.0.0.1, listening when asked.
int bound_socket(int type, bool listening) {
  const int fd = socket(AF_INET, type, 0);
  // The zeroed sin_port makes the kernel pick a free port; a test that needs the number reads it
  // back with getsockname.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (listening) listen(fd, 4);
  return fd;
}

TEST(WebListener, OnlyAListeningTcpSocketIsTakenOver) {
  const int stream = bound_socket(SOCK_STREAM, false);
  const int datagram = bound_socket(SOCK_DGRAM, false);
  const int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(pipe(const_cast<int*>(pipe_ends)), 0);
  // The last three texts name descriptors that are open but of the wrong kind: a TCP socket that
  // does not listen, a UDP socket and the read end of a pipe.
  const std::string refused[] = {
      "", "x", "-1", "3x", "99999", std::to_string(stream), std::to_string(datagram), std::to_string(pipe_ends[0])};
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(WebListener::adopt(text, kWebListenerVariable, error));
    EXPECT_EQ(error, "KORVANTA_WEB_LISTENER_FD must name a listening IPv4 TCP socket, not '" + text + "'");
  }
  for (int fd : {stream, datagram, pipe_ends[0], pipe_ends[1]}) close(fd);
}

TEST(WebListener, AGivenListenerIsServedWhereItListensAndCrossesOnlyTheExecItIsPassedTo) {
  const int given = bound_socket(SOCK_STREAM, true);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(given, reinterpret_cast<sockaddr*>(&address), &length);
  std::string error;
  auto listener = WebListener::adopt(std::to_string(given), kWebListenerVariable, error);
  ASSERT_TRUE(listener) << error;
  EXPECT_EQ(listener->host(), "127.0.0.1");
  EXPECT_EQ(listener->port(), ntohs(address.sin_port));
  // The socket was made without SOCK_CLOEXEC, so the flag seen here was set by adopt.
  EXPECT_TRUE(closes_on_exec(given)) << "a program the session runs would inherit the listener";
  listener->pass_to_exec();
  EXPECT_FALSE(closes_on_exec(given));
  listener->keep_from_exec();
  EXPECT_TRUE(closes_on_exec(given));
}

TEST(WebListener, TheSessionsOwnListenerIsTakenOnlyAfterAHandOver) {
  std::string error;
  auto own = WebListener::listen("127.0.0.1", 0, error);
  ASSERT_TRUE(own) << error;
  const int given = bound_socket(SOCK_STREAM, true);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(given, reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t given_port = ntohs(address.sin_port);
  // `own` and `given` listen on the same address at the same time, so their ports differ and the
  // port alone tells which one was chosen.
  enum class Taken { session_own, given_one, fresh };
  struct Case {
    const char* what;
    bool handed_over;
    bool session_fd_set;
    bool given_fd_set;
    Taken taken;
  };
  // The session's descriptor counts only together with handed_over: with session_fd_set alone, the
  // first case yields session_own and the third fresh. A given listener is taken with or without a
  // hand-over.
  const Case cases[] = {
      {"a hand-over's image", true, true, false, Taken::session_own},
      {"a hand-over's image of a session given its listener", true, false, true, Taken::given_one},
      {"a new session: the earlier one's descriptor is not its", false, true, false, Taken::fresh},
      {"a new session given a listener", false, true, true, Taken::given_one},
      {"a new session", false, false, false, Taken::fresh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies of the descriptors, as an exec would leave them to the program.
    const int session_copy = dup(own->descriptor());
    const int given_copy = dup(given);
    const std::string session_fd = c.session_fd_set ? std::to_string(session_copy) : "";
    const std::string given_fd = c.given_fd_set ? std::to_string(given_copy) : "";
    SessionListener chosen =
        choose_session_listener(c.handed_over, session_fd.c_str(), given_fd.c_str(), WebSettings{}, error);
    ASSERT_TRUE(chosen.listener) << error;
    // Only a listener given from outside is marked to live on after the session.
    EXPECT_EQ(chosen.outlives_session, c.taken == Taken::given_one);
    const uint16_t port = chosen.listener->port();
    const uint16_t expected = c.taken == Taken::session_own ? own->port() : given_port;
    // The port of a fresh listener cannot be known beforehand, so it is only required to differ
    // from both others.
    if (c.taken == Taken::fresh) {
      EXPECT_TRUE(port != own->port() && port != given_port);
    } else {
      EXPECT_EQ(port, expected);
    }
    chosen.listener.reset();
    for (int fd : {session_copy, given_copy}) {
      // The chosen listener may have closed its copy when it was reset. F_GETFD fails on a closed
      // descriptor, so this closes just the copies still open.
      if (fcntl(fd, F_GETFD) >= 0) close(fd);
    }
  }
  close(given);
}

}  // namespace
}  // namespace korvanta
