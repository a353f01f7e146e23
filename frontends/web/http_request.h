// HTTP/1.x as the page's server reads and answers it: the head of a
// request, its request line and the few headers the server looks at, and
// the answers. The server answers GET only, from memory, and closes every
// connection after its answer, so a body, keep-alive and chunking never
// matter; a head that does not follow the grammar, or that is longer than
// the limit, is a bad request.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvanta {

// A browser's requests take well under 2 KiB.
inline constexpr std::size_t kRequestHeadLimitBytes = 8192;

struct HttpRequest {
  std::string method;
  std::string path;   // the target up to '?'
  std::string query;  // the target after '?'
  std::string origin;
  std::string upgrade;
  std::string connection;  // repeated headers joined with ", "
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

// A whole answer that closes its connection: `status` ("404 Not Found"),
// the body and its type, `extra_headers` (each line with its CRLF) after
// the others; nothing is kept in a cache.
std::string http_response(std::string_view status, std::string_view content_type, std::string_view body,
                          std::string_view extra_headers = {});
// The same with one line of plain text as the body.
std::string http_error(std::string_view status, std::string_view line, std::string_view extra_headers = {});

}  // namespace korvanta
