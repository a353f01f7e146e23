// encode_picture OUTDIR [--png]: writes the two title pictures as
// KORV_001.DAT and KORV_002.DAT, each exactly the size the distribution's
// manifest gives it, into OUTDIR; with --png also a preview of each
// (KORV_001.png, KORV_002.png) in the standard colours.
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/manifest.h"
#include "frontends/png/png_writer.h"
#include "platform/bios/vga.h"
#include "platform/bios/vga_palette.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

// The size the manifest gives for a file name, or 0 when no entry has that name.
uint32_t manifest_bytes(std::string_view name) {
  for (const ManifestEntry& entry : make_manifest(0)) {
    if (entry.name == name) return entry.size_bytes;
  }
  return 0;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing before the test brings errors from the final flush into the returned state.
  out.close();
  return static_cast<bool>(out);
}

// Encodes one picture, proves the file by decoding it, and writes it.
bool make_picture(const TitleArt& art, const std::string& folder, bool with_png) {
  const std::string name(art.file_name);
  const ColourPicture picture = art.draw();
  // The manifest's size goes in as the target, so the encoder has to meet it or report an error.
  const EncodedPicture encoded = encode_title_picture(picture, art.file_name, manifest_bytes(art.file_name));
  if (!encoded.ok()) {
    std::fprintf(stderr, "encode_picture: %s\n", encoded.error.c_str());
    return false;
  }
  // The decoder draws into this state, and the preview is later rendered from it too. The PNG
  // therefore shows what the encoded file produces, not the drawing it came from.
  auto vga = std::make_unique<VgaState>();
  reset_vga_palette(*vga);
  const DecodeReport report = decode_title_picture(encoded.file, *vga);
  // Three separate proofs: the stream fills exactly one screen, it does not stop in a run code,
  // and the pixels read back from the planes equal the drawing. Nothing is written before they
  // hold.
  if (report.stream_bytes != kPictureStreamBytes || report.ends_in_run_code || picture_from_planes(*vga) != picture) {
    std::fprintf(stderr, "encode_picture: %s does not decode to its picture\n", name.c_str());
    return false;
  }
  const std::string path = folder + "/" + name;
  if (!write_file(path, encoded.file)) {
    std::fprintf(stderr, "encode_picture: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes (natural encoding %llu)\n", path.c_str(), encoded.file.size(),
              static_cast<unsigned long long>(encoded.minimal_file_bytes));
  if (!with_png) return true;

  std::vector<uint8_t> rgb(kRenderRgbBytes);
  render_rgb(*vga, rgb);
  // Cuts the name at its first dot, so KORV_001.DAT gives KORV_001.png.
  const std::string png_path = folder + "/" + name.substr(0, name.find('.')) + ".png";
  // The PNG writer reports failure by an exception, which becomes a plain message here. The data
  // file has already been written by then and stays.
  try {
    write_rgb_png(png_path, kGraphicsWidth, kGraphicsHeight, rgb);
  } catch (const std::runtime_error& failure) {
    std::fprintf(stderr, "encode_picture: %s\n", failure.what());
    return false;
  }
  std::printf("%s: preview\n", png_path.c_str());
  return true;
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  std::string folder;
  bool with_png = false;
  // Options and folder may come in either order. An unknown option or a second folder clears
  // `folder`, so the test after the loop prints the usage for these cases as well as for a missing
  // folder.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--png") {
      with_png = true;
    } else if (folder.empty() && !argument.starts_with("-")) {
      folder = argument;
    } else {
      folder.clear();
      break;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr, "usage: encode_picture OUTDIR [--png]\n");
    // Wrong usage ends with 2, a picture that could not be made with 1.
    return 2;
  }
  for (const korvanta::TitleArt& art : korvanta::kTitleArt) {
    // Stops at the first failure; files written for earlier pictures remain in the folder.
    if (!korvanta::make_picture(art, folder, with_png)) return 1;
  }
  return 0;
}
