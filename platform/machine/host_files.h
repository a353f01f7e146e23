// The host files the kit itself reads and writes outside the drives: the
// configuration, a person's pictures and the programs a kit is made from,
// the transcript's dump, the speaker's recording. What the kit reads must be
// a regular file (a fifo would block the start, a device or a /proc file
// would never end) and is read up to a bound; what it writes is made new
// beside its place and renamed over it, so that a link or a fifo found at
// the name is replaced, never written through or waited on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

// Opens `path` for reading (a link is followed) when it is a regular file
// outside /proc and /sys; the open itself never waits on a fifo. Returns
// the descriptor, or -1 with one plain phrase in `why` ("not a regular
// file", or the system's error text), errno ENOENT when nothing is there.
int open_regular_file(const std::string& path, std::string& why);

// The bytes of the regular file at `path` (as open_regular_file), or
// nothing with `why` for one that cannot be read or holds more than
// `most_bytes`; only `most_bytes` + 1 are ever read.
std::optional<std::vector<uint8_t>> read_regular_file(const std::string& path, std::size_t most_bytes,
                                                      std::string& why);

// Writes `bytes` as the file `path`: into a new file beside it (its name and
// ".PID.part", made exclusively, no link followed), which is then renamed
// over `path`. A reader sees the old file or the whole new one; a link, fifo
// or file at `path` is replaced, a folder is not. False with `why`, and
// nothing is left behind.
bool write_new_file(const std::string& path, std::string_view bytes, std::string& why);

}  // namespace korvanta
