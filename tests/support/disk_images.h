// FAT disk images made by Debian's tools (mkfs.fat of dosfstools, mcopy and
// mmd of mtools), for the tests of what the kit reads and writes: a file
// system the kit did not write, and an independent reading of one it did.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvanta {

// Runs the program `argv[0]` (found on PATH) with mtools' geometry check
// off and waits for it: empty when it ended with status 0, else its output
// and how it ended, for the test to show.
std::string run_host_tool(const std::vector<std::string>& argv, std::string* output = nullptr);

// A fresh image of `kib` KiB (mkfs.fat -C -F bits -n label, then `options`).
std::string make_fat_image(const std::string& path, int bits, int kib, const std::string& label,
                           const std::vector<std::string>& options = {});

// Copies host files into the image: `image_path` as mtools writes it
// ("::/SUB/FILE.TXT", "::/").
std::string copy_into_image(const std::string& image, const std::vector<std::string>& host_files,
                            const std::string& image_path);

// The byte offsets of an image's parts, from its boot sector, read here on
// their own so that a test can damage an image where it means to.
struct ImageOffsets {
  uint32_t bytes_per_sector = 0;
  uint32_t cluster_bytes = 0;
  bool fat16 = false;
  uint64_t first_fat = 0;
  uint64_t second_fat = 0;
  uint64_t root = 0;
  uint64_t data = 0;  // cluster 2

  uint64_t cluster(uint32_t number) const { return data + uint64_t{number - 2} * cluster_bytes; }
};
ImageOffsets image_offsets(const std::string& image_bytes);

// Writes `value` into the FAT at `fat_offset` as the entry of `cluster`.
void set_fat_entry(std::string& image_bytes, const ImageOffsets& offsets, uint64_t fat_offset, uint32_t cluster,
                   uint32_t value);
// Writes little-endian `bytes` at `offset`.
void poke(std::string& image_bytes, uint64_t offset, std::initializer_list<uint8_t> bytes);
// The root folder's entry whose 11-byte short name is `name11` ("KORVANTAEXE"): its offset, or 0.
uint64_t root_entry(const std::string& image_bytes, const ImageOffsets& offsets, const std::string& name11);

}  // namespace korvanta
