// A FAT12 or FAT16 disk image read as DOS reads its disk: the boot sector's
// parameter block, the first FAT, the root folder, and the folders and files
// that cluster chains hold. The only code that interprets an image's bytes.
// It trusts none of them: the layout is checked against the image's length,
// every chain against the data area (a cluster out of range, a free or bad
// cluster, a loop), every file's size against its chain and every folder's
// length against DOS's limit, so a damaged image gives a fault, one plain
// line saying what is wrong and where, never a read outside its bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvanta {

// Where an image's bytes come from: a host file or, for tests, memory.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  virtual uint64_t size_bytes() const = 0;
  // Fills `out` from `offset`; the reader asks only within size_bytes().
  // False when the host fails to give them (the file shrank, an I/O error).
  virtual bool read(uint64_t offset, std::span<uint8_t> out) const = 0;
};

// Bytes that stay with the caller for the image's life.
class MemoryImageBytes final : public ImageBytes {
 public:
  explicit MemoryImageBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t size_bytes() const override { return bytes_.size(); }
  bool read(uint64_t offset, std::span<uint8_t> out) const override;

 private:
  std::span<const uint8_t> bytes_;
};

// A host file, open for reading; its length is taken once, at the start.
// Takes ownership of `fd` and closes it.
class FileImageBytes final : public ImageBytes {
 public:
  // Null (and `fd` closed) when `fd` is no regular file.
  static std::unique_ptr<FileImageBytes> adopt(int fd);
  ~FileImageBytes() override;
  FileImageBytes(const FileImageBytes&) = delete;
  FileImageBytes& operator=(const FileImageBytes&) = delete;
  uint64_t size_bytes() const override { return size_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override;

 private:
  FileImageBytes(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

enum class FatKind : uint8_t { fat12, fat16 };

// The attribute bits of a folder entry.
namespace fat_attribute {
inline constexpr uint8_t kReadOnly = 0x01;
inline constexpr uint8_t kHidden = 0x02;
inline constexpr uint8_t kSystem = 0x04;
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kFolder = 0x10;
inline constexpr uint8_t kArchive = 0x20;
// All four low bits: a piece of a long file name, which DOS passes by.
inline constexpr uint8_t kLongName = 0x0F;
}  // namespace fat_attribute

// What the parameter block says, checked.
struct FatLayout {
  FatKind kind = FatKind::fat12;
  uint16_t bytes_per_sector = 0;
  uint16_t sectors_per_cluster = 0;
  uint16_t reserved_sectors = 0;
  uint8_t fat_count = 0;
  uint16_t root_entries = 0;
  uint32_t total_sectors = 0;
  uint32_t sectors_per_fat = 0;
  uint8_t media_id = 0;
  uint32_t clusters = 0;    // the data area's, numbered 2 to clusters + 1
  uint64_t fat_offset = 0;  // the first FAT's first byte
  uint64_t root_offset = 0;
  uint64_t data_offset = 0;  // cluster 2's first byte

  uint32_t cluster_bytes() const { return uint32_t{bytes_per_sector} * sectors_per_cluster; }
};

// One file or folder as DOS sees it in a listing.
struct FatEntry {
  std::string name;  // "KORVANTA.EXE", the short name in code page 437
  uint8_t attributes = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint32_t first_cluster = 0;
  uint32_t size_bytes = 0;

  bool is_folder() const { return (attributes & fat_attribute::kFolder) != 0; }
};

enum class FatResult : uint8_t {
  ok,
  missing,     // no such name (or it is not what was asked for)
  damaged,     // the image contradicts itself; fault() says how
  unreadable,  // the host did not give the bytes; fault() says which
};

// DOS ends a folder at 65536 entries (2 MiB); a chain that goes on without
// an end mark is damage, not a folder that never ends.
inline constexpr uint32_t kFatMostFolderEntries = 65536;

class FatImage {
 public:
  // Reads and checks the boot sector and the first FAT. Null, with the fault
  // in `fault`, for bytes that are no FAT12 or FAT16 image or one that is
  // cut short. Takes ownership of `bytes`.
  static std::unique_ptr<FatImage> open(std::unique_ptr<ImageBytes> bytes, std::string& fault);

  const FatLayout& layout() const { return layout_; }
  // The clusters the first FAT marks free, as DOS counts them.
  uint32_t free_clusters() const;
  // The root folder's volume label ("KORVANTA"), empty when it has none.
  const std::string& volume_label() const { return volume_label_; }

  // The entries of a folder (null: the root) in the folder's own order:
  // deleted entries, pieces of long names, the volume label, "." and ".."
  // and names DOS could not open (lower case, forbidden characters) left out.
  FatResult list(const FatEntry* folder, std::vector<FatEntry>& entries) const;

  // The entry named `name` (an upper-case 8.3 name) in `folder`, or missing.
  FatResult find(const FatEntry* folder, std::string_view name, FatEntry& entry) const;

  // The folder `names` lead to from the root, each a folder; `folder` is
  // empty for the root itself. Missing when a name is absent or no folder.
  FatResult walk(std::span<const std::string> names, std::optional<FatEntry>& folder) const;

  // Hands the file's bytes to `sink` in order, a run of clusters at a time,
  // exactly size_bytes of them; a sink that returns false stops the read
  // (unreadable). The whole chain a size needs must be there.
  FatResult read_file(const FatEntry& file, const std::function<bool(std::span<const uint8_t>)>& sink) const;

  // What the last damaged or unreadable result met, as one line.
  const std::string& fault() const { return fault_; }

 private:
  FatImage(std::unique_ptr<ImageBytes> bytes, const FatLayout& layout) : bytes_(std::move(bytes)), layout_(layout) {}
  class Chain;
  uint32_t next_cluster(uint32_t cluster) const;
  FatResult fail(FatResult result, std::string line) const;
  FatResult read_at(uint64_t offset, std::span<uint8_t> out) const;
  FatResult read_label();

  std::unique_ptr<ImageBytes> bytes_;
  FatLayout layout_;
  std::vector<uint8_t> fat_;  // the first FAT, as far as its clusters reach
  std::string volume_label_;
  mutable std::string fault_;
};

// Opens the host file `path` as a FAT image: null, with one plain line in
// `fault`, when it cannot be opened or read, is no regular file, or is no
// FAT12 or FAT16 image (FatImage::open).
std::unique_ptr<FatImage> open_fat_image_file(const std::string& path, std::string& fault);

}  // namespace korvanta
