// The sample distribution: the seventeen files of the manifest, made in
// memory, checked against the manifest as the installer will check them,
// and written into a folder.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/manifest.h"

namespace korvanta {

struct DistFile {
  std::string name;  // the manifest's name, "KORVANTA.EXE"
  std::vector<uint8_t> bytes;
};

// The space a set may take once installed: the free bytes the installer
// asks for, with each file counted in whole clusters of a hard disk. A
// drive that passes the installer's check with clusters of up to 4 KiB
// then always holds the set (a FAT16 disk of up to 256 MiB has such
// clusters; a drive with exactly 850000 free bytes has smaller ones).
inline constexpr uint64_t kInstalledMostBytes = 850000;
inline constexpr uint64_t kInstallClusterBytes = 4096;
// The 1.44 MB diskette the kit is delivered on: 2847 clusters of 512 bytes.
inline constexpr uint64_t kDisketteBytes = 1457664;
inline constexpr uint64_t kDisketteClusterBytes = 512;

// The bytes `files` take on a drive with clusters of `cluster_bytes`: each
// file rounded up to whole clusters.
uint64_t space_in_clusters(const std::vector<DistFile>& files, uint64_t cluster_bytes);

// What the build gives mkdist; everything else it makes itself.
struct DistInputs {
  std::vector<uint8_t> starter;                                // the starter as built, becomes KORVANTA.EXE
  std::optional<std::vector<uint8_t>> module;                  // the packed demo main module, KORVANTA.OVL
  std::map<std::string, std::vector<uint8_t>> own_files = {};  // by name, in place of what mkdist makes
};

// Every file of `manifest` that mkdist can make from `inputs`, in the
// manifest's order; KORVANTA.OVL only when a module was given. Fills
// `error` with one plain line and returns nothing when a file cannot be
// made (a text longer than its size, a picture that does not encode).
std::optional<std::vector<DistFile>> make_dist_set(const Manifest& manifest, const DistInputs& inputs,
                                                   std::string& error);

// The manifest's checks of each entry against `files`: present, exactly
// its size, its text at its offset; and the whole set within
// kInstalledMostBytes on the target drive and within the diskette. One
// plain line per difference; entries named in `left_out` are not looked
// for. Empty when the set passes.
std::vector<std::string> check_dist_set(const Manifest& manifest, const std::vector<DistFile>& files,
                                        const std::vector<std::string>& left_out = {});

// Writes the files into `folder` (made when missing) and removes a stale
// copy of each name in `left_out`. False with one plain line in `error`
// when the host refuses.
bool write_dist_set(const std::string& folder, const std::vector<DistFile>& files,
                    const std::vector<std::string>& left_out, std::string& error);

}  // namespace korvanta
