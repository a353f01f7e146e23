// Feeds arbitrary command texts to the starter's command-line reading and
// checks that every outcome is one it may have: two numbers of 1-32767
// from an M switch, the defaults, error 102, or error 6 for a number beyond
// the signed 32-bit conversion.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/error.h"
#include "starter/command_line.h"

namespace {

constexpr size_t kCommandTextLimit = 127;

void require(bool condition) {
  if (!condition) std::abort();
}

bool in_m_range(int16_t number) { return number >= korvanta::kMNumberMin && number <= korvanta::kMNumberMax; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // A command text is what DOS's command tail holds: at most 127 bytes,
  // ended by a NUL or a carriage return, without leading blanks.
  text = text.substr(0, std::min(kCommandTextLimit, text.find_first_of(std::string_view("\0\r", 2))));
  const size_t first = text.find_first_not_of(' ');
  text = first == std::string_view::npos ? std::string_view() : text.substr(first);

  korvanta::HandOverBlock block;
  try {
    korvanta::read_starter_command_line(text, block);
  } catch (const korvanta::ErrorRaised& raised) {
    require(raised.number == korvanta::error::kBadCommandLine || raised.number == korvanta::error::kOutOfRange);
    return 0;
  }
  if (block.mGiven == 1) {
    require(block.mDefaulted == 0 && in_m_range(block.mFirst) && in_m_range(block.mSecond));
  } else {
    require(block.mGiven == 0 && block.mDefaulted == 1);
    require(block.mFirst == korvanta::kDefaultMFirst && block.mSecond == korvanta::kDefaultMSecond);
  }
  // The block never touches the vector fields.
  require(block.oldCtrlCSegment == 0 && block.oldPrintScreenOffset == 0);
  return 0;
}
