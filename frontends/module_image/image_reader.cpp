#include "frontends/module_image/image_reader.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>

#include "console/packed_image_format.h"

namespace korvanta {
namespace {

// The output grows by this much at a time, never past the stated size + 1
// (the one byte more tells a stream that yields too much).
constexpr size_t kGrowBytes = 64 * 1024;

uint32_t little_endian32(std::span<const uint8_t> bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

// Frees liblzma's state on every return path; lzma_end also accepts a stream that was never set
// up.
class Decoder {
 public:
  ~Decoder() { lzma_end(&stream_); }
  lzma_stream* operator->() { return &stream_; }
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::optional<std::vector<uint8_t>> unpack_module_image(std::span<const uint8_t> packed) {
  if (packed.size() < kPackedStreamOffset) return std::nullopt;
  const uint32_t size = little_endian32(packed);
  if (size > kUnpackedImageMostBytes) return std::nullopt;

  lzma_options_lzma* options = nullptr;
  lzma_filter lzma2{LZMA_FILTER_LZMA2, nullptr};
  if (lzma_properties_decode(&lzma2, nullptr, packed.data() + kPackedSizeFieldBytes, kPackedDictionaryFieldBytes) !=
      LZMA_OK) {
    return std::nullopt;
  }
  options = static_cast<lzma_options_lzma*>(lzma2.options);
  const bool dictionary_fits = options->dict_size <= kImageDictionaryMostBytes;
  lzma_options_lzma kept = *options;
  std::free(options);
  if (!dictionary_fits) return std::nullopt;

  const lzma_filter filters[] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &kept}, {LZMA_VLI_UNKNOWN, nullptr}};
  Decoder decoder;
  if (lzma_raw_decoder(decoder.get(), filters) != LZMA_OK) return std::nullopt;
  const std::span<const uint8_t> coded = packed.subspan(kPackedStreamOffset);
  decoder->next_in = coded.data();
  decoder->avail_in = coded.size();

  std::vector<uint8_t> out;
  const size_t most = size_t{size} + 1;
  for (;;) {
    if (decoder->avail_out == 0) {
      if (out.size() >= most) return std::nullopt;
      const size_t done = out.size();
      out.resize(std::min(most, done + kGrowBytes));
      decoder->next_out = out.data() + done;
      decoder->avail_out = out.size() - done;
    }
    const size_t free_before = decoder->avail_out;
    const lzma_ret result = lzma_code(decoder.get(), LZMA_FINISH);
    if (result == LZMA_STREAM_END) break;
    if (result != LZMA_OK) return std::nullopt;
    // All input taken and no byte given: the stream was cut short.
    if (decoder->avail_in == 0 && decoder->avail_out == free_before) return std::nullopt;
  }
  const size_t produced = out.size() - decoder->avail_out;
  if (decoder->avail_in != 0 || produced != size) return std::nullopt;
  out.resize(produced);
  return out;
}

}  // namespace korvanta
