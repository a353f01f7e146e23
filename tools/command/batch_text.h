// A batch file's text as the interpreter runs it: up to DOS's end-of-text
// mark (Ctrl-Z), split into lines at LF with a CR before it dropped. Pure
// text work, shared by the interpreter and the batch-file fuzzer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

inline constexpr char kBatchEndOfText = 0x1A;

std::vector<std::string> batch_lines(std::string_view text);

}  // namespace korvanta
