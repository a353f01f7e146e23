/*
 * Reads folders and files out of a FAT12 or FAT16 disk image and never writes to it. Opening
 * checks the boot sector, works out where each region lies and loads the first FAT into memory.
 * Listing and reading then follow cluster chains through that copy and fetch the data from the
 * image. Chain tests each cluster number before it is used, so a damaged FAT ends in a fault and
 * not in an endless loop. A failed read or chain leaves its description in fault_, where a later
 * failure overwrites it; a name that is merely not found leaves none.
 */
#include "platform/dos/fat_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos/dos_path.h"

namespace korvanta {
namespace {

constexpr uint32_t kBootSectorBytes = 512;
constexpr uint32_t kEntryBytes = 32;
// FAT12 numbers fewer than 4085 clusters, FAT16 fewer than 65525; more is FAT32.
constexpr uint32_t kFat12MostClusters = 4084;
constexpr uint32_t kFat16MostClusters = 65524;
constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kFolderEndMark = 0x00;
// A name whose first byte is E5h is stored with 05h there.
constexpr uint8_t kStoredE5 = 0x05;

// Built byte by byte, so neither the host's byte order nor the alignment of the pointer matters:
// 34h 12h gives 1234h.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Zero is refused too, which keeps open from dividing by zero sectors per cluster.
bool power_of_two(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string trimmed(const uint8_t* bytes, size_t count) {
  std::string text(reinterpret_cast<const char*>(bytes), count);
  // For a field of spaces find_last_not_of gives npos; adding 1 wraps it to 0 and the whole text
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The short name of a raw entry as DOS shows it, when DOS could open it by
// that name: "KORVANTA.EXE" of "KORVANTAEXE".
std::optional<std::string> entry_name(const uint8_t* raw) {
  std::array<uint8_t, 11> stored{};
  std::copy_n(raw, stored.size(), stored.begin());
  // Callers must test the raw byte for the deleted mark first, since after this step E5h is an
  // ordinary first character.
  if (stored[0] == kStoredE5) stored[0] = kDeletedMark;
  std::string name = trimmed(stored.data(), 8);
  const std::string extension = trimmed(stored.data() + 8, 3);
  if (!extension.empty()) name += "." + extension;
  std::string normal;
  // A name that normalizing would change could not be matched by its normal form, so the entry is
  // left out of listings.
  if (!normalize_dos_name(name, normal) || normal != name) return std::nullopt;
  return name;
}

// Numbering starts at 2, so 354 clusters are 2-355.
std::string cluster_range(const FatLayout& layout) { return "2-" + std::to_string(layout.clusters + 1); }

// What a message calls the thing whose chain it follows.
std::string what_of(const FatEntry* entry) {
  if (entry == nullptr) return "the root folder";
  return (entry->is_folder() ? "the folder " : "the file ") + entry->name;
}

}  // namespace

bool MemoryImageBytes::read(uint64_t offset, std::span<uint8_t> out) const {
  // Compared by subtraction, because offset plus length could wrap round and pass.
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
  return true;
}

// Takes over the descriptor whatever the outcome: on failure it is closed here, so the caller must
// not close it again.
std::unique_ptr<FileImageBytes> FileImageBytes::adopt(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<FileImageBytes>(new FileImageBytes(fd, static_cast<uint64_t>(info.st_size)));
}

FileImageBytes::~FileImageBytes() { close(fd_); }

bool FileImageBytes::read(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  // pread may return fewer bytes than asked or be interrupted by a signal, so it is repeated until
  // the span is full.
  while (done < out.size()) {
    const ssize_t got = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {
      errno = EIO;  // shorter than it was
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

// The clusters of one chain in order, each checked as it is reached: in the
// data area, not free, not marked bad, not met before (a loop).
class FatImage::Chain {
 public:
  Chain(const FatImage& image, uint32_t first, std::string what)
      : image_(image), next_(first), what_(std::move(what)), seen_(image.layout_.clusters + 2, false) {}

  // The next cluster; 0 at the chain's end or after a fault.
  uint32_t next() {
    // Once ended, the chain keeps answering 0. That value also stands for a fault, so callers ask
    // damaged() before they treat it as the end.
    if (done_) return 0;
    const FatLayout& layout = image_.layout_;
    const uint32_t cluster = next_;
    // FAT12 links from FF8h up end a chain and FF7h marks a bad cluster; FAT16 uses FFF8h and
    // FFF7h.
    const uint32_t end_mark = layout.kind == FatKind::fat12 ? 0xFF8 : 0xFFF8;
    const uint32_t bad_mark = end_mark - 1;
    // Only a link can be the end mark; a first cluster must be a cluster.
    if (cluster >= end_mark && previous_ != 0) {
      done_ = true;
      return 0;
    }
    const std::string from =
        previous_ == 0 ? what_ + " starts at" : what_ + " leads from cluster " + std::to_string(previous_) + " to";
    if (cluster == bad_mark && previous_ != 0) return stop(from + " a cluster marked bad");
    if (cluster == 0) return stop(from + " a free cluster");
    // Must come before the two uses below: seen_ and the FAT are indexed by cluster without a
    // further check. seen_ has clusters + 2 places, so the highest number, clusters + 1, fits.
    if (cluster < 2 || cluster > layout.clusters + 1) {
      return stop(from + " cluster " + std::to_string(cluster) + ", outside the data area (" + cluster_range(layout) +
                  ")");
    }
    // A chain 5, 9, 5 is stopped on its third step.
    if (seen_[cluster]) return stop(what_ + " loops back to cluster " + std::to_string(cluster));
    seen_[cluster] = true;
    previous_ = cluster;
    // The link is fetched now but judged on the next call, so a reader that needs no more clusters
    // is not stopped by a bad link after its last one.
    next_ = image_.next_cluster(cluster);
    return cluster;
  }

  const std::string& what() const { return what_; }
  bool damaged() const { return damaged_; }

 private:
  uint32_t stop(std::string line) {
    done_ = true;
    damaged_ = true;
    image_.fail(FatResult::damaged, std::move(line));
    return 0;
  }

  const FatImage& image_;
  uint32_t next_;
  uint32_t previous_ = 0;
  std::string what_;
  std::vector<bool> seen_;
  bool done_ = false;
  bool damaged_ = false;
};

// Takes over the bytes; on failure it returns null and puts the reason in fault. The order of the
// checks matters, as later arithmetic divides by or subtracts values that earlier checks have
// bounded.
std::unique_ptr<FatImage> FatImage::open(std::unique_ptr<ImageBytes> bytes, std::string& fault) {
  fault.clear();
  const uint64_t size = bytes->size_bytes();
  if (size < kBootSectorBytes) {
    fault = "it is " + std::to_string(size) + " bytes long, shorter than a boot sector";
    return nullptr;
  }
  std::array<uint8_t, kBootSectorBytes> boot{};
  if (!bytes->read(0, boot)) {
    fault = "its boot sector cannot be read";
    return nullptr;
  }
  if (boot[510] != 0x55 || boot[511] != 0xAA) {
    fault = "its boot sector has no 55AAh signature";
    return nullptr;
  }
  FatLayout layout;
  layout.bytes_per_sector = le16(&boot[11]);
  layout.sectors_per_cluster = boot[13];
  layout.reserved_sectors = le16(&boot[14]);
  layout.fat_count = boot[16];
  layout.root_entries = le16(&boot[17]);
  // The 16-bit count is zero when the disk needs the 32-bit one.
  layout.total_sectors = le16(&boot[19]) != 0 ? le16(&boot[19]) : le32(&boot[32]);
  layout.media_id = boot[21];
  layout.sectors_per_fat = le16(&boot[22]);
  const uint32_t sector = layout.bytes_per_sector;
  if (sector < 512 || sector > 4096 || !power_of_two(sector)) {
    fault = "its boot sector gives " + std::to_string(sector) + " bytes per sector";
    return nullptr;
  }
  if (!power_of_two(layout.sectors_per_cluster)) {
    fault = "its boot sector gives " + std::to_string(layout.sectors_per_cluster) + " sectors per cluster";
    return nullptr;
  }
  // FAT32 keeps its root folder in a cluster chain and its FAT size elsewhere, so both of these
  // fields are zero there.
  if (layout.root_entries == 0 || layout.sectors_per_fat == 0) {
    fault = "it is no FAT12 or FAT16 disk (a FAT32 one is not read)";
    return nullptr;
  }
  if (layout.reserved_sectors == 0 || layout.fat_count == 0) {
    fault = "its boot sector gives no reserved sector or no FAT";
    return nullptr;
  }
  // Rounded up to whole sectors: 224 entries of 32 bytes are 7168 bytes, 14 sectors.
  const uint64_t root_sectors = (uint64_t{layout.root_entries} * kEntryBytes + sector - 1) / sector;
  const uint64_t data_sector =
      layout.reserved_sectors + uint64_t{layout.fat_count} * layout.sectors_per_fat + root_sectors;
  // Without this the unsigned subtraction below could wrap to a huge cluster count.
  if (data_sector >= layout.total_sectors) {
    fault = "its boot sector gives " + std::to_string(layout.total_sectors) +
            " sectors, no room for a data area after the FATs and the root folder";
    return nullptr;
  }
  // With 1 reserved sector, two FATs of 9 and 14 root sectors, data starts at sector 33; 2880
  // sectors then give 2847 clusters of one sector. A partial cluster at the end is dropped.
  const uint64_t clusters = (layout.total_sectors - data_sector) / layout.sectors_per_cluster;
  if (clusters == 0) {
    fault = "its data area holds no whole cluster";
    return nullptr;
  }
  if (clusters > kFat16MostClusters) {
    fault = "it has " + std::to_string(clusters) + " clusters, a FAT32 disk, which is not read";
    return nullptr;
  }
  layout.clusters = static_cast<uint32_t>(clusters);
  // The cluster count alone decides the kind; no type text in the boot sector is consulted.
  layout.kind = clusters <= kFat12MostClusters ? FatKind::fat12 : FatKind::fat16;
  const uint64_t image_bytes = uint64_t{layout.total_sectors} * sector;
  // Extra bytes after the last sector are accepted; only a shorter image is refused.
  if (size < image_bytes) {
    fault = "it is " + std::to_string(size) + " bytes long, cut short of the " + std::to_string(image_bytes) +
            " its boot sector gives";
    return nullptr;
  }
  // The FAT holds an entry for each cluster and the two before the first.
  const uint64_t entries = clusters + 2;
  // FAT12 packs two entries into three bytes: 2849 entries need 4274 bytes. Rounding up keeps the
  // two-byte read in next_cluster inside fat_ for the last cluster.
  const uint64_t fat_bytes = layout.kind == FatKind::fat12 ? (entries * 3 + 1) / 2 : entries * 2;
  if (fat_bytes > uint64_t{layout.sectors_per_fat} * sector) {
    fault = "its FAT of " + std::to_string(layout.sectors_per_fat) + " sectors is too small for its " +
            std::to_string(clusters) + " clusters";
    return nullptr;
  }
  layout.fat_offset = uint64_t{layout.reserved_sectors} * sector;
  // The further FAT copies are stepped over and never read.
  layout.root_offset = layout.fat_offset + uint64_t{layout.fat_count} * layout.sectors_per_fat * sector;
  layout.data_offset = data_sector * sector;

  std::unique_ptr<FatImage> image(new FatImage(std::move(bytes), layout));
  image->fat_.resize(fat_bytes);
  // The root folder is read here for the label, so an image whose root cannot be read does not
  // open.
  if (image->read_at(layout.fat_offset, image->fat_) != FatResult::ok || image->read_label() != FatResult::ok) {
    fault = image->fault_;
    return nullptr;
  }
  return image;
}

uint32_t FatImage::next_cluster(uint32_t cluster) const {
  // Callers ask only for clusters 2 to clusters + 1, which the FAT holds.
  if (layout_.kind == FatKind::fat16) return le16(&fat_[size_t{cluster} * 2]);
  // An entry starts on a byte or in the middle of one. With bytes 3 to 5 holding 03h 40h 00h,
  // cluster 2 takes the low 12 bits of 4003h, which is 3, and cluster 3 the high 12 bits of 0040h,
  // which is 4.
  const size_t at = size_t{cluster} * 3 / 2;
  const uint16_t pair = le16(&fat_[at]);
  return (cluster & 1) != 0 ? pair >> 4 : pair & 0xFFF;
}

uint32_t FatImage::free_clusters() const {
  uint32_t count = 0;
  for (uint32_t cluster = 2; cluster <= layout_.clusters + 1; ++cluster) {
    // Bad and end marks are not zero, so they do not count as free. The whole FAT is scanned on
    // each call.
    if (next_cluster(cluster) == 0) ++count;
  }
  return count;
}

// Hands the result back so that a caller can record the reason and return in one statement.
FatResult FatImage::fail(FatResult result, std::string line) const {
  fault_ = std::move(line);
  return result;
}

// Tells two failures apart: a range outside the image means the disk's own numbers are damaged, a
// refused read means the host failed.
FatResult FatImage::read_at(uint64_t offset, std::span<uint8_t> out) const {
  const uint64_t size = bytes_->size_bytes();
  if (offset > size || out.size() > size - offset) {
    return fail(FatResult::damaged, "a read at byte " + std::to_string(offset) + " would leave the image");
  }
  if (!bytes_->read(offset, out)) {
    return fail(FatResult::unreadable,
                "the host gave no " + std::to_string(out.size()) + " bytes at byte " + std::to_string(offset));
  }
  return FatResult::ok;
}

// A null folder means the root. After a failure the entries may hold what earlier blocks gave, so
// they count only when the result is ok.
FatResult FatImage::list(const FatEntry* folder, std::vector<FatEntry>& entries) const {
  entries.clear();
  std::vector<uint8_t> block;
  uint32_t seen_entries = 0;
  bool ended = false;
  // One block at a time: the root folder's region, or one cluster.
  auto visit_block = [&] {
    for (size_t at = 0; at + kEntryBytes <= block.size(); at += kEntryBytes) {
      const uint8_t* raw = &block[at];
      // This mark ends the whole folder, not just the block, so later clusters are not read.
      if (raw[0] == kFolderEndMark) {
        ended = true;
        return;
      }
      // Counted before the filters below, so deleted and long-name entries also use up the limit
      // for one folder.
      ++seen_entries;
      const uint8_t attributes = raw[11];
      if (raw[0] == kDeletedMark) continue;
      if ((attributes & fat_attribute::kLongName) == fat_attribute::kLongName) continue;
      if ((attributes & fat_attribute::kVolumeLabel) != 0) continue;
      std::optional<std::string> name = entry_name(raw);
      if (!name) continue;
      FatEntry entry;
      entry.name = std::move(*name);
      entry.attributes = attributes;
      entry.dos_time = le16(raw + 22);
      entry.dos_date = le16(raw + 24);
      entry.first_cluster = le16(raw + 26);
      entry.size_bytes = entry.is_folder() ? 0 : le32(raw + 28);
      entries.push_back(std::move(entry));
    }
  };
  // The root folder is a fixed region before the data area and has no chain to follow.
  if (folder == nullptr) {
    block.resize(size_t{layout_.root_entries} * kEntryBytes);
    if (FatResult result = read_at(layout_.root_offset, block); result != FatResult::ok) return result;
    visit_block();
    return FatResult::ok;
  }
  if (folder->first_cluster == 0) return fail(FatResult::damaged, what_of(folder) + " has no cluster");
  Chain chain(*this, folder->first_cluster, what_of(folder));
  block.resize(layout_.cluster_bytes());
  while (!ended) {
    const uint32_t cluster = chain.next();
    if (chain.damaged()) return FatResult::damaged;
    if (cluster == 0) break;
    // Tested between clusters, so the last block taken may run past the limit.
    if (seen_entries >= kFatMostFolderEntries) {
      return fail(FatResult::damaged,
                  what_of(folder) + " does not end within " + std::to_string(kFatMostFolderEntries) + " entries");
    }
    // Cluster 2 is the first in the data area, hence the subtraction; Chain has ruled out smaller
    // numbers.
    const uint64_t offset = layout_.data_offset + uint64_t{cluster - 2} * layout_.cluster_bytes();
    if (FatResult result = read_at(offset, block); result != FatResult::ok) return result;
    visit_block();
  }
  return FatResult::ok;
}

FatResult FatImage::find(const FatEntry* folder, std::string_view name, FatEntry& entry) const {
  std::vector<FatEntry> entries;
  if (FatResult result = list(folder, entries); result != FatResult::ok) return result;
  for (FatEntry& candidate : entries) {
    // The match is exact, so the caller passes the name in its normalized form. Of duplicates the
    // first wins, and the entry is untouched when none matches.
    if (candidate.name == name) {
      entry = std::move(candidate);
      return FatResult::ok;
    }
  }
  return FatResult::missing;
}

// No names at all leave the folder empty, which means the root. After a failure it holds the last
// folder reached.
FatResult FatImage::walk(std::span<const std::string> names, std::optional<FatEntry>& folder) const {
  folder.reset();
  for (const std::string& name : names) {
    FatEntry next;
    // Points into folder, which is replaced only after find has finished with it.
    const FatEntry* in = folder ? &*folder : nullptr;
    if (FatResult result = find(in, name, next); result != FatResult::ok) return result;
    // A file in the middle of a path counts as missing, not as damage.
    if (!next.is_folder()) return FatResult::missing;
    folder = std::move(next);
  }
  return FatResult::ok;
}

// The sink gets the bytes in order, in pieces that last only for the call because the buffer is
// reused. Damage may show up after earlier pieces were delivered, so a caller must discard them
// unless the result is ok.
FatResult FatImage::read_file(const FatEntry& file, const std::function<bool(std::span<const uint8_t>)>& sink) const {
  if (file.size_bytes == 0) return FatResult::ok;
  const uint32_t cluster_bytes = layout_.cluster_bytes();
  // Rounded up: 1500 bytes in clusters of 512 need 3. Links beyond those are not looked at.
  const uint64_t needed = (uint64_t{file.size_bytes} + cluster_bytes - 1) / cluster_bytes;
  uint64_t left = file.size_bytes;
  Chain chain(*this, file.first_cluster, what_of(&file));
  std::vector<uint8_t> run;
  // Clusters that follow each other on the disk are read in one piece.
  constexpr uint32_t kMostRunClusters = 256;
  uint32_t run_first = 0;
  uint32_t run_count = 0;
  auto flush = [&] {
    if (run_count == 0) return FatResult::ok;
    // The last run is cut to the file's size: those 3 clusters hold 1536 bytes but 1500 are passed
    // on.
    const uint64_t bytes = std::min<uint64_t>(left, uint64_t{run_count} * cluster_bytes);
    run.resize(static_cast<size_t>(bytes));
    const uint64_t offset = layout_.data_offset + uint64_t{run_first - 2} * cluster_bytes;
    if (FatResult result = read_at(offset, run); result != FatResult::ok) return result;
    left -= bytes;
    run_count = 0;
    if (!sink(run)) return fail(FatResult::unreadable, "the bytes of " + what_of(&file) + " could not be kept");
    return FatResult::ok;
  };
  for (uint64_t held = 0; held < needed; ++held) {
    const uint32_t cluster = chain.next();
    if (chain.damaged()) return FatResult::damaged;
    if (cluster == 0) {
      return fail(FatResult::damaged, what_of(&file) + " is " + std::to_string(file.size_bytes) +
                                          " bytes long, its cluster chain holds only " +
                                          std::to_string(held * cluster_bytes));
    }
    // For clusters 5, 6, 9 the run 5-6 is written out on reaching 9, which then starts a new run.
    // The limit of 256 clusters bounds the buffer.
    if (run_count > 0 && (cluster != run_first + run_count || run_count == kMostRunClusters)) {
      if (FatResult result = flush(); result != FatResult::ok) return result;
    }
    if (run_count == 0) run_first = cluster;
    ++run_count;
  }
  // The loop flushes only when a new cluster cannot join, so the final run is still waiting.
  return flush();
}

FatResult FatImage::read_label() {
  std::vector<uint8_t> root(size_t{layout_.root_entries} * kEntryBytes);
  if (FatResult result = read_at(layout_.root_offset, root); result != FatResult::ok) return result;
  for (size_t at = 0; at + kEntryBytes <= root.size(); at += kEntryBytes) {
    const uint8_t* raw = &root[at];
    if (raw[0] == kFolderEndMark) break;
    if (raw[0] == kDeletedMark) continue;
    const uint8_t attributes = raw[11];
    // Long-name entries also have the label bit set, so they must be passed over before the label
    // test.
    if ((attributes & fat_attribute::kLongName) == fat_attribute::kLongName) continue;
    if ((attributes & fat_attribute::kVolumeLabel) != 0) {
      // A label fills the name and extension fields as one text, so no dot is put in. The first
      // one found is kept.
      volume_label_ = trimmed(raw, 11);
      break;
    }
  }
  return FatResult::ok;
}

std::unique_ptr<FatImage> open_fat_image_file(const std::string& path, std::string& fault) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; adopt then
  // refuses it as no regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    fault = std::string("it cannot be opened: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<FileImageBytes> bytes = FileImageBytes::adopt(fd);
  if (!bytes) {
    fault = "it is no regular file";
    return nullptr;
  }
  return FatImage::open(std::move(bytes), fault);
}

}  // namespace korvanta
