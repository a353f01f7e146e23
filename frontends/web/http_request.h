// The head of an HTTP/1.x request as the page's server reads it: the
// request line and the few headers it looks at. The server answers GET
// only, from memory, and closes every connection after its answer, so a
// body, keep-alive and chunking never matter; a head that does not follow
// the grammar, or that is longer than the limit, is a bad request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvanta {

// A browser's requests take well under 2 KiB.
inline constexpr std::size_t kRequestHeadLimitBytes = 8192;

struct HttpRequest {
  std::string method;
  std::string path;    // the target up to '?'
  std::string query;   // the target after '?'
  std::string origin;
  std::string upgrade;
  std::string connection;          // repeated headers joined with ", "
  std::string websocket_key;
  std::string websocket_version;
};

enum class HeadStatus { incomplete, complete, bad };

// Reads the head at the start of `bytes`. Complete fills `request` and
// `head_bytes` (the head's length with its blank line); incomplete wants
// more bytes; bad stays bad whatever follows.
HeadStatus read_request_head(std::string_view bytes, HttpRequest& request, std::size_t& head_bytes);

// True when the comma-separated header `value` names `token`, in any case
// ("keep-alive, Upgrade" names "upgrade").
bool names_token(std::string_view value, std::string_view token);

}  // namespace korvanta
