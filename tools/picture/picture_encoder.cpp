#include "tools/picture/picture_encoder.h"

#include <algorithm>

#include "tools/picture/picture_codes.h"

namespace korvanta {
namespace {

// A stretch of equal bytes, the unit the encoder sizes; neighbouring runs
// never share a code.
struct Run {
  uint8_t value;
  uint64_t length;
};

std::vector<Run> runs_of(std::span<const uint8_t> stream) {
  std::vector<Run> runs;
  for (uint8_t byte : stream) {
    if (!runs.empty() && runs.back().value == byte) {
      ++runs.back().length;
    } else {
      runs.push_back({byte, 1});
    }
  }
  return runs;
}

// Fewest bytes for a run: as many full 63-byte run codes as fit, then the
// rest as one run code, or as a literal when it is one byte that may stand
// for itself.
uint64_t minimal_bytes(const Run& run) {
  const uint64_t full = run.length / kRunLongest;
  const uint64_t rest = run.length % kRunLongest;
  if (rest == 0) return 2 * full;
  if (rest == 1 && !is_run_code(run.value)) return 2 * full + 1;
  return 2 * full + 2;
}

// Most bytes: every byte as a run code of one.
uint64_t maximal_bytes(const Run& run) { return 2 * run.length; }

// Appends the codes of `run` in exactly `bytes` bytes, a size between its
// minimum and maximum (even for a byte C1h-FFh): one literal when `bytes`
// is odd, the remaining bytes split evenly into bytes / 2 run codes.
void append_run(const Run& run, uint64_t bytes, std::vector<uint8_t>& codes) {
  const uint64_t literals = bytes % 2;
  const uint64_t run_codes = bytes / 2;
  const uint64_t repeated = run.length - literals;
  for (uint64_t code = 0; code < run_codes; ++code) {
    const uint64_t count = repeated / run_codes + (code < repeated % run_codes ? 1 : 0);
    codes.push_back(static_cast<uint8_t>(kRunCodeBase + count));
    codes.push_back(run.value);
  }
  if (literals) codes.push_back(run.value);
}

}  // namespace

CodeSizeRange code_size_range(std::span<const uint8_t> stream) {
  CodeSizeRange range{0, 0};
  for (const Run& run : runs_of(stream)) {
    range.minimal_bytes += minimal_bytes(run);
    range.maximal_bytes += maximal_bytes(run);
  }
  return range;
}

std::optional<std::vector<uint8_t>> encode_stream(std::span<const uint8_t> stream, uint64_t code_bytes) {
  const std::vector<Run> runs = runs_of(stream);
  std::vector<uint64_t> sizes(runs.size());
  uint64_t total = 0;
  for (size_t i = 0; i < runs.size(); ++i) total += sizes[i] = minimal_bytes(runs[i]);
  if (code_bytes < total) return std::nullopt;

  // Runs of C1h-FFh bytes grow only two bytes at a time, so they take the
  // even part of the growth first; runs of literal bytes, which grow by any
  // amount, take what is left, an odd byte included.
  uint64_t growth = code_bytes - total;
  for (bool literal_runs : {false, true}) {
    for (size_t i = 0; i < runs.size() && growth > 0; ++i) {
      if (is_run_code(runs[i].value) == literal_runs) continue;
      uint64_t step = std::min(growth, maximal_bytes(runs[i]) - sizes[i]);
      if (!literal_runs) step -= step % 2;
      sizes[i] += step;
      growth -= step;
    }
  }
  if (growth > 0) return std::nullopt;

  std::vector<uint8_t> codes;
  codes.reserve(code_bytes);
  for (size_t i = 0; i < runs.size(); ++i) append_run(runs[i], sizes[i], codes);
  return codes;
}

EncodedPicture encode_title_picture(const ColourPicture& picture, std::string_view own_name,
                                    std::optional<uint64_t> file_bytes) {
  EncodedPicture result{{}, 0, {}};
  const std::vector<uint8_t> stream = picture_stream(picture);
  const CodeSizeRange range = code_size_range(stream);
  result.minimal_file_bytes = kOwnNameBytes + range.minimal_bytes;
  const std::string name(own_name);
  if (own_name.size() != kOwnNameBytes) {
    result.error = "own name \"" + name + "\" is not 12 bytes long";
    return result;
  }
  const uint64_t wanted = file_bytes.value_or(result.minimal_file_bytes);
  if (wanted < result.minimal_file_bytes) {
    result.error = name + ": the picture needs at least " + std::to_string(result.minimal_file_bytes) + " bytes, " +
                   std::to_string(wanted) + " is too small";
    return result;
  }
  const uint64_t maximal_file_bytes = kOwnNameBytes + range.maximal_bytes;
  if (wanted > maximal_file_bytes) {
    result.error = name + ": the picture can fill at most " + std::to_string(maximal_file_bytes) + " bytes, " +
                   std::to_string(wanted) + " is too large";
    return result;
  }
  std::optional<std::vector<uint8_t>> codes = encode_stream(stream, wanted - kOwnNameBytes);
  if (!codes) {
    result.error = name + ": the picture's codes cannot come to an odd length of " +
                   std::to_string(wanted - kOwnNameBytes) + " bytes";
    return result;
  }
  result.file.assign(own_name.begin(), own_name.end());
  result.file.insert(result.file.end(), codes->begin(), codes->end());
  return result;
}

}  // namespace korvanta
