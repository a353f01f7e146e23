#include "starter/command_line.h"

#include "console/error.h"
#include "starter/number_value.h"

namespace korvanta {
namespace {

constexpr char kSwitchMark = '/';
constexpr char kNumberSeparator = ':';

// The 1-based position of the first `wanted` at or after position `from`,
// or 0.
size_t position_of(std::string_view text, char wanted, size_t from) {
  const size_t found = text.find(wanted, from - 1);
  return found == std::string_view::npos ? 0 : found + 1;
}

// The character right after the slash at `slash`, or 0 at the text's end.
char switch_letter(std::string_view text, size_t slash) { return slash < text.size() ? text[slash] : '\0'; }

// Looks at the switch behind one slash; the first slash's switches win.
void take_switch(std::string_view text, size_t slash, CommandLineParts& parts) {
  const char letter = switch_letter(text, slash);
  if (letter == 'v' || letter == 'V') parts.skipVgaCheck = true;
  if ((letter == 'm' || letter == 'M') && parts.mStart == 0) parts.mStart = slash + 2;
}

// The number is first held as a signed 32-bit integer: a value beyond that
// fails the conversion itself (error 6); only a value that converts but lies
// outside 1-32767 is a bad command line (102).
int16_t checked_m_number(std::string_view text) {
  const std::optional<int32_t> number = rounded_int32(number_value(text));
  if (!number) raise_error(error::kOutOfRange);
  if (*number < kMNumberMin || *number > kMNumberMax) raise_error(error::kBadCommandLine);
  return static_cast<int16_t>(*number);
}

}  // namespace

CommandLineParts parse_starter_command_line(std::string_view command_text) {
  CommandLineParts parts;
  parts.first_slash = position_of(command_text, kSwitchMark, 1);
  if (parts.first_slash == 0) return parts;
  parts.second_slash = position_of(command_text, kSwitchMark, parts.first_slash + 1);
  parts.colon = position_of(command_text, kNumberSeparator, 1);

  take_switch(command_text, parts.first_slash, parts);
  if (parts.second_slash > 0) take_switch(command_text, parts.second_slash, parts);

  // An M switch without a ":" after its letter, or whose ":" follows the
  // letter directly, counts as absent.
  if (parts.colon == 0 || parts.mStart >= parts.colon) parts.mStart = 0;
  if (parts.mStart > 0) {
    parts.first_number_text = command_text.substr(parts.mStart - 1, parts.colon - parts.mStart);
    parts.second_number_text = command_text.substr(parts.colon);
  }
  return parts;
}

CommandLineValues check_starter_command_line(const CommandLineParts& parts) {
  CommandLineValues values;
  values.skipVgaCheck = parts.skipVgaCheck;
  if (parts.mStart == 0) return values;
  values.mFirst = checked_m_number(parts.first_number_text);
  values.mSecond = checked_m_number(parts.second_number_text);
  values.mGiven = 1;
  values.mDefaulted = 0;
  return values;
}

bool read_starter_command_line(std::string_view command_text, HandOverBlock& block) {
  const CommandLineValues values = check_starter_command_line(parse_starter_command_line(command_text));
  block.mFirst = values.mFirst;
  block.mSecond = values.mSecond;
  block.mGiven = values.mGiven;
  block.mDefaulted = values.mDefaulted;
  return values.skipVgaCheck;
}

}  // namespace korvanta
