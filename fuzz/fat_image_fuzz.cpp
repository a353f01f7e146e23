// Random disk images from their first byte: whatever the bytes, the reader
// opens the image or refuses it with its reason, lists every folder it can
// reach, reads every file and counts the free clusters, each time with an
// answer (the bytes, or a fault saying why), and never reads outside the
// image. Each input is read twice: as it is (a short one is an image cut
// short), and padded with zeros to the length its boot sector gives, so
// that a short input stands for a whole disk and its FATs, folders and
// chains are reached.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/fat_image.h"

namespace {

using namespace korvanta;

// A whole disk of a few MiB is padded; more is taken as given.
constexpr uint64_t kMostPaddedBytes = 8u << 20;
// Folders within folders: enough to meet loops between folders.
constexpr int kMostDepth = 6;
constexpr int kMostFolders = 64;
// Files read (each up to the whole disk) and names looked up again, per image.
constexpr int kMostFiles = 128;

[[noreturn]] void failed(const char* what, const std::string& detail) {
  std::fprintf(stderr, "the image reader %s: %s\n", what, detail.c_str());
  abort();
}

// The input's bytes, then zeros up to `size`; a read outside is a fault of the reader.
class InputBytes final : public ImageBytes {
 public:
  InputBytes(const uint8_t* data, size_t count, uint64_t size) : data_(data), count_(count), size_(size) {}
  uint64_t size_bytes() const override { return size_; }
  bool read(uint64_t offset, std::span<uint8_t> out) const override {
    if (offset > size_ || out.size() > size_ - offset) failed("read outside the image", std::to_string(offset));
    const size_t given = offset >= count_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count_ - offset, out.size()));
    if (given > 0) std::memcpy(out.data(), data_ + offset, given);
    std::memset(out.data() + given, 0, out.size() - given);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t count_;
  uint64_t size_;
};

void check_result(const FatImage& image, FatResult result, const char* what) {
  if (result == FatResult::damaged || result == FatResult::unreadable) {
    if (image.fault().empty()) failed("gave no fault for a damaged", what);
  }
}

struct Budget {
  int folders = kMostFolders;
  int files = kMostFiles;
};

void read_folder(const FatImage& image, const FatEntry* folder, int depth, Budget& budget) {
  if (depth > kMostDepth || --budget.folders < 0) return;
  std::vector<FatEntry> entries;
  const FatResult listed = image.list(folder, entries);
  check_result(image, listed, "folder");
  if (listed != FatResult::ok) return;
  if (entries.size() > kFatMostFolderEntries)
    failed("listed more entries than a folder holds", std::to_string(entries.size()));
  for (const FatEntry& entry : entries) {
    if (entry.name.empty() || entry.name.size() > 12) failed("gave a name DOS has not", entry.name);
    if (entry.is_folder()) {
      read_folder(image, &entry, depth + 1, budget);
      continue;
    }
    if (--budget.files < 0) return;
    uint64_t got = 0;
    const FatResult read = image.read_file(entry, [&](std::span<const uint8_t> bytes) {
      got += bytes.size();
      return true;
    });
    check_result(image, read, "file");
    if (read == FatResult::ok && got != entry.size_bytes) {
      failed("read a file of another size than its entry", entry.name + " " + std::to_string(got));
    }
    FatEntry found;
    if (image.find(folder, entry.name, found) != FatResult::ok) failed("could not find what it listed", entry.name);
  }
}

void read_image(const uint8_t* data, size_t size, uint64_t image_bytes) {
  std::string fault;
  std::unique_ptr<FatImage> image = FatImage::open(std::make_unique<InputBytes>(data, size, image_bytes), fault);
  if (!image) {
    if (fault.empty()) failed("refused an image without a reason", "");
    return;
  }
  const FatLayout& layout = image->layout();
  if (image->free_clusters() > layout.clusters) failed("counted more free clusters than there are", "");
  Budget budget;
  read_folder(*image, nullptr, 0, budget);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  read_image(data, size, size);
  // The length the boot sector gives, when it says more than the input holds.
  if (size >= 36) {
    const uint32_t sector = data[11] | data[12] << 8;
    const uint32_t small = data[19] | data[20] << 8;
    const uint32_t large = data[32] | data[33] << 8 | data[34] << 16 | static_cast<uint32_t>(data[35]) << 24;
    const uint64_t claimed = uint64_t{sector} * (small != 0 ? small : large);
    if (claimed > size && claimed <= kMostPaddedBytes) read_image(data, size, claimed);
  }
  return 0;
}
