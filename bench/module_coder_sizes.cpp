// module_coder_sizes PROGRAM...: packs each host program (a stripped
// module program, such as build/modules/KORVANTA.OVL.program) with the
// kit's packer (liblzma: x86 filter and LZMA2) and with the kit's former
// own coder side by side, and prints both sizes and their ratio; a ratio
// below 1 means liblzma packs smaller.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/own_image_packer.h"
#include "frontends/module_image/image_reader.h"
#include "tools/pack_module/image_packer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: module_coder_sizes PROGRAM...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::vector<uint8_t> program{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad() || program.empty()) {
      std::fprintf(stderr, "module_coder_sizes: cannot read %s\n", argv[i]);
      status = 1;
      continue;
    }
    const std::vector<uint8_t> lzma = korvanta::pack_image(program);
    const std::vector<uint8_t> own = korvanta::pack_own_image(program);
    // The figure counts only an image the modules' reader gives back whole.
    const auto back = korvanta::unpack_module_image(lzma);
    if (!back || *back != program) {
      std::fprintf(stderr, "module_coder_sizes: %s does not unpack to itself\n", argv[i]);
      status = 1;
      continue;
    }
    std::printf("%s: program %zu bytes, liblzma %zu bytes, own coder %zu bytes, liblzma/own %.3f\n", argv[i],
                program.size(), lzma.size(), own.size(),
                static_cast<double>(lzma.size()) / static_cast<double>(own.size()));
  }
  return status;
}
