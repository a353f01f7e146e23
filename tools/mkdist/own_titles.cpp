#include "tools/mkdist/own_titles.h"

#include <filesystem>
#include <string_view>

#include "tools/picture/own_title.h"

namespace korvanta {
namespace {

// The index ties name and option together: --title-1 fills pictures[0], which becomes
// KORV_001.DAT.
constexpr std::string_view kTitleNames[2] = {"KORV_001.DAT", "KORV_002.DAT"};

}  // namespace

// On success `i` stands on the value, so the caller's own increment goes on behind it. False
// covers both a foreign option and a missing value, and leaves `i` and `options` unchanged.
bool take_own_title_option(int argc, char** argv, int& i, OwnTitleOptions& options) {
  const std::string_view argument = argv[i];
  std::string* value = argument == "--title-1"   ? &options.pictures[0]
                       : argument == "--title-2" ? &options.pictures[1]
                       : argument == "--preview" ? &options.preview_folder
                                                 : nullptr;
  if (value == nullptr || i + 1 >= argc) return false;
  *value = argv[++i];
  return true;
}

bool make_own_titles(const OwnTitleOptions& options, const Manifest& manifest,
                     std::map<std::string, std::vector<uint8_t>>& files, std::vector<std::string>& notes,
                     std::string& error) {
  for (int which = 0; which < 2; ++which) {
    const std::string& path = options.pictures[which];
    if (path.empty()) continue;
    const std::string name(kTitleNames[which]);
    uint64_t size_bytes = 0;
    for (const ManifestEntry& entry : manifest) {
      if (entry.name == name) size_bytes = entry.size_bytes;
    }
    std::optional<RgbImage> image = read_png_picture(path, error);
    if (!image) return false;
    OwnTitle title = make_own_title(*image, name, size_bytes);
    if (!title.ok()) {
      error = path + " is " + title.error;
      return false;
    }
    notes.push_back(name + " from " + path + " (" + std::to_string(image->width) + "x" + std::to_string(image->height) +
                    ", " + std::string(rendering_name(title.rendering)) + ")");
    files[name] = std::move(title.file);
  }
  return true;
}

bool write_title_previews(const OwnTitleOptions& options, const std::vector<DistFile>& files, std::string& error) {
  if (options.preview_folder.empty()) return true;
  std::error_code failure;
  std::filesystem::create_directories(options.preview_folder, failure);
  if (failure) {
    error = "cannot make the folder " + options.preview_folder + ": " + failure.message();
    return false;
  }
  // Both title files get a preview, including one mkdist drew itself. The name is cut at its dot:
  // KORV_001.DAT gives KORV_001.png.
  for (const DistFile& file : files) {
    for (std::string_view name : kTitleNames) {
      if (file.name != name) continue;
      const std::string png = options.preview_folder + "/" + std::string(name.substr(0, name.find('.'))) + ".png";
      if (!write_preview_png(png, file.bytes, error)) return false;
    }
  }
  return true;
}

}  // namespace korvanta
