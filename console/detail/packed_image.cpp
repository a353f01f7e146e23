/*
 * Decodes a size-prefixed, range-coded stream of literals and matches into the bytes of a program
 * image. unpack_image reads the stated size, then the model asks RangeDecoder for one decision
 * after another. The probabilities adapt with each bit decoded from them, so the calls must come
 * in the order in which the stream was coded. Input that runs out does not stop the decoder at
 * once: it goes on with zero bytes and sets a flag, which the loop and the final check test.
 */
#include "console/detail/packed_image.h"

#include <memory>

#include "console/detail/packed_image_model.h"

namespace korvanta {
namespace {

using namespace packed_image;

class RangeDecoder {
 public:
  explicit RangeDecoder(std::span<const uint8_t> bytes) : bytes_(bytes) {
    // The encoder's first byte is always 0; the next four start the code.
    if (bytes_.size() < kCoderStartBytes || bytes_[0] != 0) {
      overrun_ = true;
      return;
    }
    next_ = 1;
    for (uint32_t i = 1; i < kCoderStartBytes; ++i) code_ = (code_ << 8) | next_byte();
  }

  bool overrun() const { return overrun_; }

  // Splits the range by the probability of a 0: a code below the bound is a 0, the rest a 1. The
  // probability then moves towards the bit seen. The second argument is ignored, since the value
  // comes out of the stream.
  unsigned bit(uint16_t& probability, unsigned /*value*/) {
    const uint32_t bound = (range_ >> kProbabilityBits) * probability;
    unsigned bit = 0;
    if (code_ < bound) {
      range_ = bound;
      probability = static_cast<uint16_t>(probability + ((kProbabilityOne - probability) >> kAdaptShift));
    } else {
      range_ -= bound;
      code_ -= bound;
      probability = static_cast<uint16_t>(probability - (probability >> kAdaptShift));
      bit = 1;
    }
    normalise();
    return bit;
  }

  // Bits of equal odds, highest first; each halves the range and no probability changes.
  uint32_t direct_bits(uint32_t /*value*/, int count) {
    uint32_t result = 0;
    for (int i = 0; i < count; ++i) {
      range_ >>= 1;
      unsigned bit = 0;
      if (code_ >= range_) {
        code_ -= range_;
        bit = 1;
      }
      result = (result << 1) | bit;
      normalise();
    }
    return result;
  }

 private:
  uint8_t next_byte() {
    if (next_ < bytes_.size()) return bytes_[next_++];
    overrun_ = true;
    return 0;
  }
  // Range and code shift together, so that the code keeps its place within the range.
  void normalise() {
    if (range_ < kRangeTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | next_byte();
    }
  }

  std::span<const uint8_t> bytes_;
  size_t next_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  uint32_t code_ = 0;
  bool overrun_ = false;
};

// Needs at least four bytes and does not check; 01 02 00 00 gives 513.
uint32_t little_endian32(std::span<const uint8_t> bytes) {
  return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
         (uint32_t{bytes[3]} << 24);
}

}  // namespace

std::optional<std::vector<uint8_t>> unpack_image(std::span<const uint8_t> packed) {
  if (packed.size() < kSizeFieldBytes) return std::nullopt;
  const uint32_t size = little_endian32(packed);
  if (size > kUnpackedImageMostBytes) return std::nullopt;

  RangeDecoder coder(packed.subspan(kSizeFieldBytes));
  auto model = std::make_unique<Model>();
  std::vector<uint8_t> out;
  out.reserve(size);
  int state = 0;
  uint32_t last_distance = 0;
  while (out.size() < size && !coder.overrun()) {
    if (model->code_is_match(coder, state, out.size(), 0) == 0) {
      const uint8_t previous = out.empty() ? 0 : out.back();
      out.push_back(model->code_literal(coder, previous, 0));
      state = next_state(state, kLiteral);
      continue;
    }
    uint32_t length = 0;
    if (coder.bit(model->is_repeat[state], 0) == 1) {
      length = model->repeat_length.code(coder, 0);
      state = next_state(state, kRepeat);
    } else {
      length = model->match_length.code(coder, 0);
      last_distance = model->code_distance(coder, length, 0);
      state = next_state(state, kMatch);
    }
    // Distance 0 is the newest byte: with 10 bytes out, 9 reaches the first byte and 10 is
    // refused. This also catches a repeat that comes before any output.
    if (last_distance >= out.size() || length > size - out.size()) return std::nullopt;
    // Byte by byte: a match may overlap the bytes it produces.
    size_t from = out.size() - last_distance - 1;
    for (uint32_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
  if (coder.overrun() || out.size() != size) return std::nullopt;
  // Waits for the whole image, because matches copy bytes as they stand before the conversion.
  convert_branch_targets(out, false);
  return out;
}

}  // namespace korvanta
