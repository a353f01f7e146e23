// korvanta-mkdist [OUTDIR] [--image FILE] --starter FILE [--module FILE]
// [--title-1 FILE.png] [--title-2 FILE.png] [--preview FOLDER]: writes the
// seventeen files of the KORVANTA distribution into OUTDIR, and as the
// 1.44 MB diskette image FILE (diskette_image.h), at least one of the two
// (own title pictures: own_titles.h).
// KORVANTA.EXE is the starter FILE as built, KORVANTA.OVL the packed demo
// main module; everything else mkdist makes itself. The set is checked against the installer's manifest
// (whose KORVANTA.EXE size was measured from the same starter) before
// anything is written; a set that fails is not written.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/manifest.h"
#include "frontends/host/host_options.h"
#include "platform/machine/host_files.h"
#include "tools/mkdist/diskette_image.h"
#include "tools/mkdist/dist_set.h"
#include "tools/mkdist/own_titles.h"

namespace korvanta {
namespace {

struct Arguments {
  std::string folder;
  std::string image_path;
  std::string starter_path;
  std::string module_path;
  OwnTitleOptions titles;
};

std::optional<Arguments> parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (take_own_title_option(argc, argv, i, arguments.titles)) continue;
    if ((argument == "--starter" || argument == "--module") && i + 1 < argc) {
      (argument == "--starter" ? arguments.starter_path : arguments.module_path) = argv[++i];
    } else if (argument == "--image" && i + 1 < argc && arguments.image_path.empty()) {
      arguments.image_path = argv[++i];
    } else if (arguments.folder.empty() && !argument.starts_with("-")) {
      arguments.folder = argument;
    } else {
      return std::nullopt;
    }
  }
  if ((arguments.folder.empty() && arguments.image_path.empty()) || arguments.starter_path.empty()) {
    return std::nullopt;
  }
  return arguments;
}

// The starter and the demo main module are program modules of some 100 KB.
constexpr size_t kProgramFileMostBytes = 64 * 1024 * 1024;

std::optional<std::vector<uint8_t>> read_file(const std::string& path, std::string& why) {
  return read_regular_file(path, kProgramFileMostBytes, why);
}

int run(const Arguments& arguments) {
  DistInputs inputs;
  std::string why;
  std::optional<std::vector<uint8_t>> starter = read_file(arguments.starter_path, why);
  if (!starter) {
    std::fprintf(stderr, "korvanta-mkdist: cannot read the starter %s: %s\n", arguments.starter_path.c_str(),
                 why.c_str());
    return 1;
  }
  inputs.starter = std::move(*starter);
  std::vector<std::string> left_out;
  if (arguments.module_path.empty()) {
    std::fprintf(stderr, "korvanta-mkdist: KORVANTA.OVL left out: no demo main module was given (--module)\n");
    left_out.push_back("KORVANTA.OVL");
  } else {
    inputs.module = read_file(arguments.module_path, why);
    if (!inputs.module) {
      std::fprintf(stderr, "korvanta-mkdist: cannot read the demo main module %s: %s\n", arguments.module_path.c_str(),
                   why.c_str());
      return 1;
    }
  }

  const Manifest manifest = make_manifest(kDeliveredStarterBytes);
  std::string error;
  std::vector<std::string> notes;
  if (!make_own_titles(arguments.titles, manifest, inputs.own_files, notes, error)) {
    std::fprintf(stderr, "korvanta-mkdist: %s; nothing was written\n", error.c_str());
    return 1;
  }
  std::optional<std::vector<DistFile>> files = make_dist_set(manifest, inputs, error);
  if (!files) {
    std::fprintf(stderr, "korvanta-mkdist: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> problems = check_dist_set(manifest, *files, left_out);
  if (!problems.empty()) {
    for (const std::string& problem : problems) std::fprintf(stderr, "korvanta-mkdist: %s\n", problem.c_str());
    std::fprintf(stderr, "korvanta-mkdist: the set fails the manifest's checks; nothing was written\n");
    return 1;
  }
  // The image is made whole before anything is written.
  std::optional<std::vector<uint8_t>> image;
  if (!arguments.image_path.empty()) {
    const std::optional<std::time_t> stamp = diskette_time(arguments.starter_path, error);
    if (stamp) image = make_diskette_image(*files, *stamp, error);
    if (!image) {
      std::fprintf(stderr, "korvanta-mkdist: %s; nothing was written\n", error.c_str());
      return 1;
    }
  }
  if (!arguments.folder.empty()) {
    if (!write_dist_set(arguments.folder, *files, left_out, error)) {
      std::fprintf(stderr, "korvanta-mkdist: %s\n", error.c_str());
      return 1;
    }
    std::printf("korvanta-mkdist: %zu files written to %s\n", files->size(), arguments.folder.c_str());
  }
  if (image) {
    if (!write_diskette_image(arguments.image_path, *image, error)) {
      std::fprintf(stderr, "korvanta-mkdist: %s\n", error.c_str());
      return 1;
    }
    std::printf("korvanta-mkdist: %zu files written to the diskette image %s\n", files->size(),
                arguments.image_path.c_str());
  }
  for (const std::string& note : notes) std::printf("korvanta-mkdist: %s\n", note.c_str());
  if (!write_title_previews(arguments.titles, *files, error)) {
    std::fprintf(stderr, "korvanta-mkdist: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  if (std::optional<int> answered = korvanta::answer_host_option(argc, argv, "korvanta-mkdist")) return *answered;
  const std::optional<korvanta::Arguments> arguments = korvanta::parse_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: korvanta-mkdist [OUTDIR] [--image FILE] --starter FILE [--module FILE] %s\n",
                 korvanta::kOwnTitleUsage);
    return 2;
  }
  return korvanta::run(*arguments);
}
