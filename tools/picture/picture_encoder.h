// Encodes title pictures, to the smallest size or to an exact file size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/colour_picture.h"

namespace korvanta {

// The shortest and the longest codes that expand to a stream. A size
// between them can be met, except an odd one for a stream whose every byte
// is C1h-FFh (such bytes only ever travel as two-byte run codes).
struct CodeSizeRange {
  uint64_t minimal_bytes;
  uint64_t maximal_bytes;
};
CodeSizeRange code_size_range(std::span<const uint8_t> stream);

// Codes that expand to exactly `stream`, `code_bytes` long: the shortest
// encoding, grown where needed by valid longer codes (a run split in two, a
// byte sent as a run of one). Nothing is ever added to the stream itself, so
// the decoder draws no more than the stream holds. Empty when no encoding
// has that length.
std::optional<std::vector<uint8_t>> encode_stream(std::span<const uint8_t> stream, uint64_t code_bytes);

struct EncodedPicture {
  std::vector<uint8_t> file;    // own name and codes; empty on failure
  uint64_t minimal_file_bytes;  // the natural (shortest) file
  std::string error;            // one plain line; empty on success
  bool ok() const { return error.empty(); }
};

// The title-picture file of `picture`: `own_name` (exactly 12 bytes) and the
// codes of its full-screen stream, `file_bytes` long in all; with no size,
// the natural encoding.
EncodedPicture encode_title_picture(const ColourPicture& picture, std::string_view own_name,
                                    std::optional<uint64_t> file_bytes = std::nullopt);

}  // namespace korvanta
