// The starter's title-picture decoder against a plain memory copy of the
// bytes it draws, in the same run: decoding KORV_001.DAT (the first title
// picture, encoded to its delivered size) through DOS file reads into the
// four planes, and memcpy of the 153600 picture bytes. The counter
// ratio_to_memcpy says how many copies one decode costs. What opening,
// reading the name and closing the file cost alone, the codes expanded one
// after another (on processors without 512-bit byte instructions), and the plain
// reference decoder (one video-memory write per byte, the starter's former
// decoder), are measured the same way, for comparison.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/picture_bench_machine.h"
#include "platform/machine.h"
#include "starter/title_picture_decoder.h"
#include "tests/support/reference_title_picture_decoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

using Decoder = void (*)(Machine&, std::string_view, std::span<uint8_t>, uint16_t, uint16_t);

void decoder_against_memcpy(benchmark::State& state, Decoder decoder) {
  PictureBenchMachine bench;
  if (!bench.set_up()) {
    state.SkipWithError("cannot set up the machine and the picture file");
    return;
  }
  std::vector<uint8_t> buffer(kPictureBlockBytes + 2);
  std::vector<uint8_t> source(kPictureStreamBytes, 0x5A);
  std::vector<uint8_t> target(kPictureStreamBytes);
  double decode_seconds = 0;
  double copy_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    decoder(*bench.machine, kTitleArt[0].file_name, buffer, bench.blocks.full_blocks,
            bench.blocks.last_block_bytes);
    benchmark::ClobberMemory();
    const auto decoded = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), target.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    const auto copied = std::chrono::steady_clock::now();
    decode_seconds += seconds_between(start, decoded);
    copy_seconds += seconds_between(decoded, copied);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["decode_us"] = decode_seconds / runs * 1e6;
  state.counters["memcpy_us"] = copy_seconds / runs * 1e6;
  state.counters["ratio_to_memcpy"] = copy_seconds > 0 ? decode_seconds / copy_seconds : 0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPictureStreamBytes);
}
void BM_TitlePictureAgainstMemcpy(benchmark::State& state) {
  decoder_against_memcpy(state, [](Machine& machine, std::string_view name, std::span<uint8_t> buffer,
                                   uint16_t full_blocks, uint16_t last_block_bytes) {
    ShowTitlePicture(machine, name, buffer, full_blocks, last_block_bytes);
  });
}
// The same with the codes expanded one after another, as on processors
// without the 512-bit byte instructions.
void BM_PortableExpansionAgainstMemcpy(benchmark::State& state) {
  decoder_against_memcpy(state, [](Machine& machine, std::string_view name, std::span<uint8_t> buffer,
                                   uint16_t full_blocks, uint16_t last_block_bytes) {
    ShowTitlePicture(machine, name, buffer, full_blocks, last_block_bytes, CodeExpansion::portable);
  });
}
void BM_ReferenceDecoderAgainstMemcpy(benchmark::State& state) {
  decoder_against_memcpy(state, reference::show_title_picture);
}
// The file's part of a decode: the same call told the data has no blocks,
// so it opens the file, reads its 12-byte name, draws nothing and closes it.
void BM_FileOpenAndCloseAgainstMemcpy(benchmark::State& state) {
  decoder_against_memcpy(state, [](Machine& machine, std::string_view name, std::span<uint8_t> buffer, uint16_t,
                                   uint16_t) { ShowTitlePicture(machine, name, buffer, 0, 0); });
}
BENCHMARK(BM_TitlePictureAgainstMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PortableExpansionAgainstMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileOpenAndCloseAgainstMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferenceDecoderAgainstMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvanta

BENCHMARK_MAIN();
