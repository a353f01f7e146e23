// Arbitrary bytes as the PNG file of a person's own title picture, the way
// korvanta-mkdist --title-1 takes it: read_png_picture refuses it with one
// line, or make_own_title refuses the picture with one line and no file,
// or makes a file of exactly KORV_001.DAT's 57082 bytes that begins with
// its own name and draws, decoded as the starter decodes it, a whole
// screen that is the picture it says it shows, and no more.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/picture/own_title.h"
#include "tools/picture/picture_decoder.h"

namespace {

constexpr const char* kOwnName = "KORV_001.DAT";
constexpr uint64_t kFileBytes = 57082;

void require(bool condition) {
  if (!condition) std::abort();
}

bool one_line(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

// The file the PNG is handed over in, in a folder of the fuzzer's own.
const std::string& png_path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/korvanta-own-title-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    return std::string(made) + "/title.png";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanta;
  FILE* file = std::fopen(png_path().c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(data, 1, size, file) == size || size == 0);
  require(std::fclose(file) == 0);

  std::string error;
  const std::optional<RgbImage> image = read_png_picture(png_path(), error);
  if (!image) {
    require(one_line(error));
    return 0;
  }
  require(image->width > 0 && image->height > 0);
  require(uint64_t(image->width) * uint64_t(image->height) <= kMaxOwnPicturePixels);
  require(image->rgb.size() == size_t(image->width) * size_t(image->height) * 3);

  const OwnTitle title = make_own_title(*image, kOwnName, kFileBytes);
  if (!title.ok()) {
    require(one_line(title.error));
    require(title.file.empty());
    return 0;
  }
  require(title.file.size() == kFileBytes);
  require(std::memcmp(title.file.data(), kOwnName, std::strlen(kOwnName)) == 0);
  auto vga = std::make_unique<VgaState>();
  const DecodeReport report = decode_title_picture(title.file, *vga);
  require(report.stream_bytes == kPictureStreamBytes && !report.ends_in_run_code);
  require(picture_from_planes(*vga) == title.picture);
  return 0;
}
