/*
 * Turns the raw bytes of a request head into an HttpRequest and builds the answers as text.
 * read_request_head cuts the bytes into lines, gives the first to read_request_line and the others
 * to read_header, and stops at the blank line. It keeps nothing between calls: after an incomplete
 * head the caller passes the bytes again from the start, with more added.
 */
#include "frontends/web/http_request.h"

#include <iterator>

#include "platform/ascii_case.h"

namespace korvanta {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Bytes from 0x80 up are refused whether char is signed (they are negative) or unsigned (they are
// above 0x7F).
bool is_visible(char c) { return c > ' ' && c < 0x7F; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "GET /path?query HTTP/1.1"
bool read_request_line(std::string_view line, HttpRequest& request) {
  const std::size_t first = line.find(' ');
  // A missing first blank carries npos on, so the one check below covers both blanks.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  // A third blank in the line ends up in here, and the version comparison then refuses it.
  const std::string_view version = line.substr(second + 1);
  if (method.empty() || method.size() > 16) return false;
  for (char c : method) {
    if (c < 'A' || c > 'Z') return false;
  }
  if (target.empty() || target.front() != '/') return false;
  for (char c : target) {
    if (!is_visible(c)) return false;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return false;
  request.method = method;
  const std::size_t question = target.find('?');
  // Without a '?' the count is npos, which takes the whole target.
  request.path = target.substr(0, question);
  request.query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  return true;
}

// One "Name: value" line. The headers the server reads are kept; a second
// one of them makes the request bad (which one would count?), but
// Connection lists join. `seen` has a bit for each kept header read.
bool read_header(std::string_view line, HttpRequest& request, unsigned& seen) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view name = line.substr(0, colon);
  for (char c : name) {
    // A blank is no token character, so "Origin : x" is refused.
    if (!is_token_char(c)) return false;
  }
  const std::string_view value = trimmed(line.substr(colon + 1));
  for (char c : value) {
    // The cast lets bytes from 0x80 up pass; as negative chars they would count as control
    // characters.
    if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7F) return false;
  }
  if (equal_ignoring_ascii_case(name, "Connection")) {
    if (!request.connection.empty()) request.connection += ", ";
    request.connection += value;
    return true;
  }
  struct Kept {
    std::string_view name;
    std::string* field;
  };
  const Kept kept[] = {{"Origin", &request.origin},
                       {"Upgrade", &request.upgrade},
                       {"Sec-WebSocket-Key", &request.websocket_key},
                       {"Sec-WebSocket-Version", &request.websocket_version}};
  for (unsigned i = 0; i < std::size(kept); ++i) {
    if (!equal_ignoring_ascii_case(name, kept[i].name)) continue;
    // The bit, not an empty field, tells a repeat, so a second Origin is refused even when the
    // first had no value.
    if ((seen & (1u << i)) != 0) return false;
    seen |= 1u << i;
    *kept[i].field = value;
    return true;
  }
  return true;
}

}  // namespace

HeadStatus read_request_head(std::string_view bytes, HttpRequest& request, std::size_t& head_bytes) {
  // Lines are looked for only within the limit, so a head whose blank line lies beyond it never
  // completes.
  const std::string_view head = bytes.substr(0, kRequestHeadLimitBytes);
  HttpRequest read;
  std::size_t at = 0;
  bool first = true;
  unsigned seen = 0;
  for (;;) {
    const std::size_t end = head.find('\n', at);
    // 8192 bytes without a blank line still ask for more; with one byte more the head is bad.
    if (end == std::string_view::npos)
      return bytes.size() > kRequestHeadLimitBytes ? HeadStatus::bad : HeadStatus::incomplete;
    std::string_view line = head.substr(at, end - at);
    // A line may end in CRLF or in a bare LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    if (first) {
      if (!read_request_line(line, read)) return HeadStatus::bad;
      first = false;
      continue;
    }
    if (line.empty()) break;
    // A line that goes on the one before (obsolete folding) is refused.
    if (line.front() == ' ' || line.front() == '\t') return HeadStatus::bad;
    if (!read_header(line, read, seen)) return HeadStatus::bad;
  }
  // The caller's request is written only here, so an incomplete or bad head leaves it as it was.
  request = std::move(read);
  head_bytes = at;
  return HeadStatus::complete;
}

bool names_token(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (equal_ignoring_ascii_case(trimmed(value.substr(0, comma)), token)) return true;
    // The last element has no comma after it; going on would wrap npos + 1 to 0 and repeat it for
    // ever.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

std::string http_response(std::string_view status, std::string_view content_type, std::string_view body,
                          std::string_view extra_headers) {
  std::string text = "HTTP/1.1 ";
  text += status;
  text += "\r\nContent-Type: ";
  text += content_type;
  text += "\r\nContent-Length: " + std::to_string(body.size());
  text += "\r\nCache-Control: no-store\r\nConnection: close\r\n";
  text += extra_headers;
  text += "\r\n";
  text += body;
  return text;
}

std::string http_error(std::string_view status, std::string_view line, std::string_view extra_headers) {
  // The newline is added before the body is measured, so Content-Length counts it.
  return http_response(status, "text/plain; charset=utf-8", std::string(line) + "\n", extra_headers);
}

}  // namespace korvanta
