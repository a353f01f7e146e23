/*
 * Compresses a program with liblzma into a raw stream and puts a short prefix before it: the
 * unpacked size, lowest byte first, and the encoded LZMA2 properties. A raw stream does not
 * describe its own filters, so the reader must apply the same chain, and the prefix supplies the
 * dictionary size.
 */
#include "tools/pack_module/image_packer.h"

#include <lzma.h>

#include <algorithm>
#include <bit>

#include "console/packed_image_format.h"

namespace korvanta {
namespace {

// A dictionary need not be larger than the program; liblzma takes 4 KiB
// at least.
uint32_t dictionary_bytes(size_t program_bytes) {
  // Limited before the cast and the rounding, so neither can overflow. A program of 5000 bytes
  // gets a dictionary of 8192.
  const auto wanted = static_cast<uint32_t>(std::min<size_t>(program_bytes, kImageDictionaryMostBytes));
  return std::clamp(std::bit_ceil(wanted), uint32_t{LZMA_DICT_SIZE_MIN}, kImageDictionaryMostBytes);
}

class Encoder {
 public:
  ~Encoder() { lzma_end(&stream_); }
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::vector<uint8_t> pack_image(std::span<const uint8_t> program) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, 9 | LZMA_PRESET_EXTREME)) return {};
  options.dict_size = dictionary_bytes(program.size());
  // The longest match LZMA can code. Like dict_size, it must be set after the preset, which fills
  // the whole structure.
  options.nice_len = 273;
  const lzma_filter filters[] = {
      {LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

  std::vector<uint8_t> packed(kPackedStreamOffset);
  const auto size = static_cast<uint32_t>(program.size());
  for (uint32_t i = 0; i < kPackedSizeFieldBytes; ++i) packed[i] = static_cast<uint8_t>(size >> (8 * i));
  if (lzma_properties_encode(&filters[1], packed.data() + kPackedSizeFieldBytes) != LZMA_OK) return {};

  Encoder encoder;
  if (lzma_raw_encoder(encoder.get(), filters) != LZMA_OK) return {};
  lzma_stream* stream = encoder.get();
  stream->next_in = program.data();
  stream->avail_in = program.size();
  for (;;) {
    const size_t done = packed.size();
    packed.resize(done + std::max<size_t>(4096, program.size() / 2));
    // Set anew in each round, because resize may have moved the buffer.
    stream->next_out = packed.data() + done;
    stream->avail_out = packed.size() - done;
    const lzma_ret result = lzma_code(stream, LZMA_FINISH);
    packed.resize(packed.size() - stream->avail_out);
    // LZMA_OK means that the output space ran out first, so the loop goes on with more.
    if (result == LZMA_STREAM_END) return packed;
    if (result != LZMA_OK) return {};
  }
}

}  // namespace korvanta
