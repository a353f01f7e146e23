/*
 * Checks and decodes one text message from the page. The text is split at blanks, then the first
 * field and the number of fields choose the form, and each field is checked before it is stored. A
 * message with a known letter but the wrong shape falls through to the nullopt at the end. For
 * example, "d KeyA 61 1 0" becomes a key_down of code KeyA with typed 0x61, the left Shift held
 * and no repeat.
 */
#include "frontends/web/page_message.h"

#include <charconv>
#include <vector>

namespace korvanta {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// Splits at single blanks; an empty field (two blanks, a blank at either
// end) makes the message bad.
std::optional<std::vector<std::string_view>> fields_of(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const std::string_view field = text.substr(start, blank == std::string_view::npos ? blank : blank - start);
    // An empty text fails here too, so a returned list has at least one field and f[0] can be
    // read.
    if (field.empty()) return std::nullopt;
    fields.push_back(field);
    if (blank == std::string_view::npos) return fields;
    start = blank + 1;
  }
}

template <typename Number>
std::optional<Number> number_of(std::string_view field, int base, Number limit) {
  Number value{};
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
  // The whole field must be digits, so "12x" fails. A modifier field of 300 overflows uint8_t and
  // is an error; 64 fits but is above the limit of 63.
  if (error != std::errc() || end != field.data() + field.size() || value > limit) return std::nullopt;
  return value;
}

bool valid_code(std::string_view code) {
  if (code.empty() || code.size() > kPageKeyCodeLimit) return false;
  for (char c : code) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::optional<uint8_t> modifiers_of(std::string_view field) { return number_of<uint8_t>(field, 10, kPageModifierBits); }

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text) {
  if (text.size() > kPageMessageLimitBytes) return std::nullopt;
  auto fields = fields_of(text);
  if (!fields) return std::nullopt;
  const auto& f = *fields;
  PageMessage message;
  // The size is tested before f[1] is read, which may not exist.
  if (f[0] == "f" && f.size() == 2 && (f[1] == "0" || f[1] == "1")) {
    message.kind = PageMessageKind::focus;
    message.focused = f[1] == "1";
    return message;
  }
  if (f[0] == "u" && f.size() == 3 && valid_code(f[1])) {
    auto modifiers = modifiers_of(f[2]);
    if (!modifiers) return std::nullopt;
    message.kind = PageMessageKind::key_up;
    message.code = f[1];
    message.modifiers = *modifiers;
    return message;
  }
  if (f[0] == "d" && f.size() == 5 && valid_code(f[1]) && (f[4] == "0" || f[4] == "1")) {
    auto modifiers = modifiers_of(f[3]);
    if (!modifiers) return std::nullopt;
    // A "-" leaves typed at 0, meaning no character.
    if (f[2] != "-") {
      // Hex digits only: from_chars would take a sign.
      if (f[2].size() > 6 || f[2].find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
        return std::nullopt;
      }
      auto typed = number_of<uint32_t>(f[2], 16, kLastCodePoint);
      // 0 is refused because it would read as no character; 0xD800 to 0xDFFF are surrogates, not
      // characters.
      if (!typed || *typed == 0 || (*typed >= 0xD800 && *typed <= 0xDFFF)) return std::nullopt;
      message.typed = static_cast<char32_t>(*typed);
    }
    message.kind = PageMessageKind::key_down;
    message.code = f[1];
    message.modifiers = *modifiers;
    message.repeat = f[4] == "1";
    return message;
  }
  return std::nullopt;
}

}  // namespace korvanta
