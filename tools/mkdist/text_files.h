// The text files of the sample distribution, in code page 437 with CR LF
// line ends: the read-me KORVANTA.TXT, the order form BESTELL.TXT, and the
// batch file KORVANTA.BAT that starts the application from its folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

// `utf8` in code page 437 with "\n" as CR LF. Empty when a character has no
// place in the text files' part of code page 437 (the German letters and
// the box lines they use); `bad` then names it.
std::optional<std::string> to_cp437_text(std::string_view utf8, std::string& bad);

// `text` padded to exactly `size_bytes` with lines of blanks (CR LF ended);
// empty when it is already longer.
std::optional<std::vector<uint8_t>> padded_text(const std::string& text, uint32_t size_bytes);

// The German read-me and order form, in UTF-8 as written.
std::string_view readme_text();
std::string_view order_form_text();

// KORVANTA.BAT: 47 bytes that change to \KORVANTA on the drive it lies on,
// run the starter with the first two arguments, and come back to the root.
std::string_view batch_file_text();

}  // namespace korvanta
