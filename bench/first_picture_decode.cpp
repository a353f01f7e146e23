// The decode a start of the starter makes: the first title picture decoded
// once in a fresh process, so that nothing of the codes is learnt yet (the
// benchmark decodes the same picture again and again, and the processor's
// branch prediction learns much of their order). Prints the first decode's
// time and the third's, in microseconds, for the expansion named on the
// command line: "fastest" (whole blocks of codes where the processor can)
// or "portable" (one code after another).
#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "bench/picture_bench_machine.h"
#include "starter/title_picture_decoder.h"
#include "tools/picture/title_art.h"

int main(int argc, char** argv) {
  using namespace korvanta;
  const std::string_view name = argc > 1 ? argv[1] : "";
  if (name != "fastest" && name != "portable") {
    std::fprintf(stderr, "usage: first_picture_decode fastest|portable\n");
    return 2;
  }
  const CodeExpansion expansion = name == "fastest" ? CodeExpansion::fastest : CodeExpansion::portable;
  PictureBenchMachine bench;
  if (!bench.set_up()) {
    std::fprintf(stderr, "first_picture_decode: cannot set up the machine and the picture file\n");
    return 1;
  }
  std::vector<uint8_t> buffer(kPictureBlockBytes + 2);
  double microseconds[3] = {};
  for (double& taken : microseconds) {
    const auto start = std::chrono::steady_clock::now();
    ShowTitlePicture(*bench.machine, kTitleArt[0].file_name, buffer, bench.blocks.full_blocks,
                     bench.blocks.last_block_bytes, expansion);
    taken = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  std::printf("%s first_us=%.1f third_us=%.1f\n", name.data(), microseconds[0], microseconds[2]);
  return 0;
}
