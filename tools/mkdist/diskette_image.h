// The distribution as a standard 1.44 MB diskette image: 2880 sectors of
// 512 bytes holding a FAT12 file system (a boot sector with its parameter
// block, two FATs, a root folder of 224 entries with the volume label
// KORVANTA) and the files in the order given, each in consecutive
// clusters. What mtools, fsck.fat, a loop mount or a PC emulator read as
// the kit's diskette; the same files and time give the same bytes.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tools/mkdist/dist_set.h"

namespace korvanta {

inline constexpr uint32_t kDisketteImageBytes = 2880 * 512;

// The image of `files` (8.3 names in upper case), every entry dated
// `stamp` (seconds since 1970, taken in UTC; dates before 1980 are
// 1 January 1980). Nothing, with one plain line in `error`, when a name is
// no 8.3 name or the files do not fit.
std::optional<std::vector<uint8_t>> make_diskette_image(const std::vector<DistFile>& files, std::time_t stamp,
                                                        std::string& error);

// The time the image's files carry: SOURCE_DATE_EPOCH when the build sets
// it, else the modification time of `built_file` (the starter the build
// made), so one build's inputs always give one image.
std::optional<std::time_t> diskette_time(const std::string& built_file, std::string& error);

// Writes `bytes` to `path` through a temporary beside it, so a failed
// write leaves no half image. False with one plain line in `error`.
bool write_diskette_image(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace korvanta
