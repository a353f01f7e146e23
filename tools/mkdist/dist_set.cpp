#include "tools/mkdist/dist_set.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tools/mkdist/sample_files.h"
#include "tools/mkdist/text_files.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

constexpr std::string_view kStarterName = "KORVANTA.EXE";
constexpr std::string_view kModuleName = "KORVANTA.OVL";
constexpr std::string_view kOverlayName = "KORVANTE.OVL";
constexpr std::string_view kDemoProgramName = "DEMO.EXE";
constexpr std::string_view kReadmeName = "KORVANTA.TXT";
constexpr std::string_view kOrderFormName = "BESTELL.TXT";
constexpr std::string_view kBatchName = "KORVANTA.BAT";

std::optional<std::vector<uint8_t>> text_file(std::string_view utf8, const ManifestEntry& entry, std::string& error) {
  std::string bad;
  const std::optional<std::string> text = to_cp437_text(utf8, bad);
  if (!text) {
    error = std::string(entry.name) + ": the text holds " + bad + ", which code page 437 lacks here";
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> padded = padded_text(*text, entry.size_bytes);
  if (!padded) {
    error = std::string(entry.name) + ": the text is " + std::to_string(text->size()) + " bytes, more than its " +
            std::to_string(entry.size_bytes);
  }
  return padded;
}

// A title picture drawn by the kit, encoded to the entry's size and proved
// by decoding it back.
std::optional<std::vector<uint8_t>> title_picture_file(const TitleArt& art, const ManifestEntry& entry,
                                                       std::string& error) {
  const ColourPicture picture = art.draw();
  EncodedPicture encoded = encode_title_picture(picture, art.file_name, entry.size_bytes);
  if (!encoded.ok()) {
    error = encoded.error;
    return std::nullopt;
  }
  auto vga = std::make_unique<VgaState>();
  const DecodeReport report = decode_title_picture(encoded.file, *vga);
  // All three conditions are needed: the stream has its full length, it does not stop inside a run
  // code, and the planes give back the same picture that was drawn.
  if (report.stream_bytes != kPictureStreamBytes || report.ends_in_run_code || picture_from_planes(*vga) != picture) {
    error = std::string(entry.name) + ": the encoded picture does not decode to its drawing";
    return std::nullopt;
  }
  return std::move(encoded.file);
}

// The content of one entry; nothing (and no error) for a module left out.
std::optional<std::vector<uint8_t>> file_content(const ManifestEntry& entry, const DistInputs& inputs,
                                                 std::string& error) {
  // The caller's own files come first and so replace even a name handled below. They are returned
  // as they are, with no padding; a wrong size shows up in check_dist_set.
  if (auto own = inputs.own_files.find(std::string(entry.name)); own != inputs.own_files.end()) return own->second;
  if (entry.name == kStarterName) return inputs.starter;
  // An absent module passes through as an empty optional with `error` untouched, which makes
  // make_dist_set skip the entry.
  if (entry.name == kModuleName) return inputs.module;
  if (entry.name == kOverlayName) return overlay_file(entry);
  if (entry.name == kDemoProgramName) return demo_program_file(entry);
  if (entry.name == kReadmeName) return text_file(readme_text(), entry, error);
  if (entry.name == kOrderFormName) return text_file(order_form_text(), entry, error);
  if (entry.name == kBatchName) {
    const std::string_view batch = batch_file_text();
    return std::vector<uint8_t>(batch.begin(), batch.end());
  }
  for (const TitleArt& art : kTitleArt) {
    if (art.file_name == entry.name) return title_picture_file(art, entry, error);
  }
  // Entries without a fixed name are chosen by the manifest's content check: the text "KOR1" at
  // offset 0 gives a signature file, a text equal to the entry's own name gives a file that holds
  // its name.
  if (entry.check && entry.check->offset_bytes == 0 && entry.check->text == "KOR1") return signature_data_file(entry);
  if (entry.check && entry.check->text == entry.name) return own_name_data_file(entry);
  error = std::string(entry.name) + ": mkdist does not know how to make this file";
  return std::nullopt;
}

std::string check_line(std::string_view name, const std::string& what) { return std::string(name) + ": " + what; }

bool write_one(const std::filesystem::path& path, const DistFile& file, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
  // Closing before the test flushes the buffer, so a full disk that shows only in the last write
  // is still reported.
  out.close();
  if (!out) {
    error = "cannot write " + path.string();
    return false;
  }
  using std::filesystem::perms;
  // Sets mode 0644 explicitly, so the result does not depend on the umask or on the mode of a file
  // already there.
  const perms mode = perms::owner_read | perms::owner_write | perms::group_read | perms::others_read;
  std::error_code failure;
  std::filesystem::permissions(path, mode, failure);
  if (failure) {
    error = "cannot set the permissions of " + path.string() + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<DistFile>> make_dist_set(const Manifest& manifest, const DistInputs& inputs,
                                                   std::string& error) {
  std::vector<DistFile> files;
  for (const ManifestEntry& entry : manifest) {
    std::optional<std::vector<uint8_t>> bytes = file_content(entry, inputs, error);
    if (!error.empty()) return std::nullopt;
    if (!bytes) continue;  // the module, when none was given
    files.push_back({std::string(entry.name), std::move(*bytes)});
  }
  return files;
}

// Adding cluster_bytes - 1 before the integer division rounds up: 4097 bytes in clusters of 4096
// give 8192 / 4096 = 2 clusters, so 8192 bytes, while exactly 4096 stay 4096. An empty file takes
// nothing. `cluster_bytes` must not be 0.
uint64_t space_in_clusters(const std::vector<DistFile>& files, uint64_t cluster_bytes) {
  uint64_t total = 0;
  for (const DistFile& file : files) total += (file.bytes.size() + cluster_bytes - 1) / cluster_bytes * cluster_bytes;
  return total;
}

std::vector<std::string> check_dist_set(const Manifest& manifest, const std::vector<DistFile>& files,
                                        const std::vector<std::string>& left_out) {
  std::vector<std::string> problems;
  for (const ManifestEntry& entry : manifest) {
    if (std::find(left_out.begin(), left_out.end(), entry.name) != left_out.end()) continue;
    auto file = std::find_if(files.begin(), files.end(), [&](const DistFile& f) { return f.name == entry.name; });
    if (file == files.end()) {
      problems.push_back(check_line(entry.name, "missing"));
      continue;
    }
    if (file->bytes.size() != entry.size_bytes) {
      problems.push_back(check_line(entry.name, std::to_string(file->bytes.size()) + " bytes, the manifest expects " +
                                                    std::to_string(entry.size_bytes)));
      continue;
    }
    if (!entry.check) continue;
    const ContentCheck& check = *entry.check;
    const bool fits = check.offset_bytes + check.text.size() <= file->bytes.size();
    if (!fits || !std::equal(check.text.begin(), check.text.end(), file->bytes.begin() + check.offset_bytes)) {
      problems.push_back(check_line(entry.name, "does not hold \"" + std::string(check.text) + "\" at offset " +
                                                    std::to_string(check.offset_bytes)));
    }
  }
  for (const DistFile& file : files) {
    auto entry =
        std::find_if(manifest.begin(), manifest.end(), [&](const ManifestEntry& e) { return e.name == file.name; });
    if (entry == manifest.end()) problems.push_back(check_line(file.name, "is not a file of the manifest"));
  }
  const uint64_t installed = space_in_clusters(files, kInstallClusterBytes);
  if (installed > kInstalledMostBytes) {
    problems.push_back("the files take " + std::to_string(installed) + " bytes in clusters of " +
                       std::to_string(kInstallClusterBytes) + " bytes, more than the " +
                       std::to_string(kInstalledMostBytes) + " free bytes the installer asks for");
  }
  const uint64_t on_diskette = space_in_clusters(files, kDisketteClusterBytes);
  if (on_diskette > kDisketteBytes) {
    problems.push_back("the files take " + std::to_string(on_diskette) +
                       " bytes on a 1.44 MB diskette, more than its " + std::to_string(kDisketteBytes));
  }
  return problems;
}

// Stale copies go before anything is written. The files follow in the order of `files`, and the
// first failure ends the loop, leaving those already written in the folder.
bool write_dist_set(const std::string& folder, const std::vector<DistFile>& files,
                    const std::vector<std::string>& left_out, std::string& error) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    error = "cannot make " + folder + ": " + failure.message();
    return false;
  }
  for (const std::string& name : left_out) std::filesystem::remove(std::filesystem::path(folder) / name, failure);
  for (const DistFile& file : files) {
    if (!write_one(std::filesystem::path(folder) / file.name, file, error)) return false;
  }
  return true;
}

}  // namespace korvanta
