// Feeds random bytes to the parser of the terminal's answers at start, as
// they could come from a terminal that answers oddly while a person types:
// it must neither crash nor grow without bound, every byte that is no
// answer must come back as typed ahead, in order, and what it reports
// must have been in the answers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontends/terminal/terminal_probe.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// True when `part` is `whole` with some bytes left out.
bool is_subsequence(std::string_view part, std::string_view whole) {
  size_t at = 0;
  for (char c : whole) {
    if (at < part.size() && part[at] == c) ++at;
  }
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  korvanta::ProbeReplyParser parser;
  parser.feed(bytes);
  const korvanta::ProbeReplies replies = parser.replies();
  const std::string typed = parser.take_typed_ahead();

  require(typed.size() <= bytes.size());
  require(is_subsequence(typed, bytes));
  // Keys alone pass through whole.
  if (bytes.find('\x1b') == std::string_view::npos) require(typed == bytes);
  require(!replies.sixel || replies.device_attributes);
  require(!replies.kitty_graphics || bytes.find("Gi=31") != std::string_view::npos);
  require(!replies.kitty_keyboard_flags || bytes.find("\x1b[?") != std::string_view::npos);
  // Taken once: nothing stays behind.
  require(parser.take_typed_ahead().empty());
  return 0;
}
