// The starter's command line: a V switch that skips the VGA check and an M
// switch with two numbers for the main module ("/V", "/M10:20"). Only the
// first two slashes of the command text are looked at.
#pragma once

#include <cstdint>
#include <string_view>

#include "starter/hand_over_block.h"

namespace korvanta {

inline constexpr int16_t kDefaultMFirst = 10;
inline constexpr int16_t kDefaultMSecond = 20;
inline constexpr int32_t kMNumberMin = 1;
inline constexpr int32_t kMNumberMax = 32767;

// The command text taken apart. Positions count from 1; 0 means absent.
struct CommandLineParts {
  size_t first_slash = 0;
  size_t second_slash = 0;
  size_t colon = 0;  // the first ":" of the whole text
  bool skipVgaCheck = false;
  size_t mStart = 0;                    // first character after "/M"; 0: no usable M switch
  std::string_view first_number_text;   // mStart to colon - 1
  std::string_view second_number_text;  // colon + 1 to the end
};

// Finds the switches of `command_text` (leading blanks already removed).
// The views point into `command_text`.
CommandLineParts parse_starter_command_line(std::string_view command_text);

struct CommandLineValues {
  bool skipVgaCheck = false;
  int16_t mFirst = kDefaultMFirst;
  int16_t mSecond = kDefaultMSecond;
  int16_t mGiven = 0;
  int16_t mDefaulted = 1;
};

// Reads the M numbers and checks them: error 102 when either is below 1,
// above 32767, or no signed 32-bit number at all. Without a usable M
// switch, the defaults 10 and 20.
CommandLineValues check_starter_command_line(const CommandLineParts& parts);

// Parses, checks and fills the four M fields of `block`; error 102 as
// check_starter_command_line. Returns whether the VGA check is skipped.
bool read_starter_command_line(std::string_view command_text, HandOverBlock& block);

}  // namespace korvanta
