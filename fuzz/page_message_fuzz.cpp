// Feeds random bytes to the web frontend's reader of page messages, as the
// server hands it every WebSocket text message, and each message it takes
// on to the page keys: neither may crash, and a message it takes must
// hold only what the format allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontends/web/page_keys.h"
#include "frontends/web/page_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static korvanta::PageKeys keys;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = korvanta::parse_page_message(text);
  if (!message) return 0;
  if (size > korvanta::kPageMessageLimitBytes) std::abort();
  if (message->modifiers > korvanta::kPageModifierBits) std::abort();
  if (message->code.size() > korvanta::kPageKeyCodeLimit) std::abort();
  if (message->typed > 0x10FFFF || (message->typed >= 0xD800 && message->typed <= 0xDFFF)) std::abort();
  std::vector<korvanta::DecodedKey> out;
  keys.handle(*message, out);
  for (const auto& key : out) {
    if (key.modifier_only && key.key.word() != 0) std::abort();
  }
  return 0;
}
