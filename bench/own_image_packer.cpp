// The kit's former packer of module images, kept as the anchor that
// module_coder_sizes measures liblzma against: LZ77 with hash chains and
// one step of lazy matching, coded through the model in own_image_model.h.
#include "bench/own_image_packer.h"

#include <algorithm>
#include <memory>

#include "bench/own_image_model.h"

namespace korvanta {
namespace {

using namespace packed_image;

// Packs a program image by walking it once from the front and coding each step as a literal, a
// match or a repeat of the last match's distance. MatchFinder proposes matches from the bytes
// already passed, pack_own_image picks the step, and the model splits it into bits that
// RangeEncoder narrows into output bytes. Probabilities and state change with the steps, so a
// decoder must follow the same order of calls. finish moves the output away, so it comes last and
// once.
class RangeEncoder {
 public:
  // The probability is that of a 0, in 2048ths: 1024 becomes 1056 after a 0 and 992 after a 1. The
  // shift stops it between 31 and 2017, so neither part of the range is ever empty.
  unsigned bit(uint16_t& probability, unsigned value) {
    const uint32_t bound = (range_ >> kProbabilityBits) * probability;
    if (value == 0) {
      range_ = bound;
      probability = static_cast<uint16_t>(probability + ((kProbabilityOne - probability) >> kAdaptShift));
    } else {
      low_ += bound;
      range_ -= bound;
      probability = static_cast<uint16_t>(probability - (probability >> kAdaptShift));
    }
    normalise();
    return value;
  }

  uint32_t direct_bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      range_ >>= 1;
      if ((value >> i) & 1) low_ += range_;
      normalise();
    }
    return value;
  }

  std::vector<uint8_t> finish() {
    // Five shifts push out the held byte and the four bytes still in low_.
    for (uint32_t i = 0; i < kCoderStartBytes; ++i) shift_low();
    return std::move(out_);
  }

 private:
  void normalise() {
    while (range_ < kRangeTop) {
      range_ <<= 8;
      shift_low();
    }
  }
  // Bytes leave once no carry can reach them; a run of FFh waits for it.
  void shift_low() {
    if (low_ < 0xFF000000u || low_ > 0xFFFFFFFFu) {
      const auto carry = static_cast<uint8_t>(low_ >> 32);
      uint8_t pending = cache_;
      do {
        // With 12h held and two FFh waiting, cache_size_ is 3: a carry writes 13 00 00, no carry
        // 12 FF FF.
        out_.push_back(static_cast<uint8_t>(pending + carry));
        pending = 0xFF;
      } while (--cache_size_ != 0);
      cache_ = static_cast<uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = (low_ & 0x00FFFFFF) << 8;
  }

  uint64_t low_ = 0;
  uint32_t range_ = 0xFFFFFFFF;
  uint8_t cache_ = 0;
  uint64_t cache_size_ = 1;
  std::vector<uint8_t> out_;
};

constexpr int kHashBits = 17;
constexpr int kChainDepth = 256;
constexpr uint32_t kGoodEnoughLength = 128;
// A two-byte match pays only when its distance is short.
constexpr uint32_t kShortMatchMostDistance = 255;

struct Match {
  uint32_t length = 0;
  uint32_t distance = 0;   // counted from 0, the byte just before
};

// Hash chains over every position: the most recent first.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> data)
      : data_(data), head_(size_t{1} << kHashBits, -1), previous_(data.size(), -1) {}

  // Adds every position before `position` not added yet.
  void insert_until(size_t position) {
    // The hash reads three bytes, so the last two positions are never added. Stopping before
    // `position` keeps a place from matching itself.
    for (; inserted_ < position && inserted_ + 3 <= data_.size(); ++inserted_) {
      int32_t& slot = head_[hash(inserted_)];
      previous_[inserted_] = slot;
      slot = static_cast<int32_t>(inserted_);
    }
  }

  // Positions must not go backwards between calls: places once added stay, and a later one as
  // candidate would make the distance wrap.
  Match longest(size_t position) {
    Match best;
    if (position + 3 > data_.size()) return best;
    insert_until(position);
    int32_t candidate = head_[hash(position)];
    for (int depth = 0; candidate >= 0 && depth < kChainDepth; ++depth) {
      const uint32_t length = match_length(position, static_cast<size_t>(candidate));
      // Only a strictly longer match replaces the best, so among equals the nearest wins.
      if (length > best.length) {
        best = {length, static_cast<uint32_t>(position - static_cast<size_t>(candidate) - 1)};
        if (length >= kGoodEnoughLength) break;
      }
      candidate = previous_[static_cast<size_t>(candidate)];
    }
    return best;
  }

  uint32_t match_length(size_t position, size_t from) const {
    // The source may run into the bytes being matched: from one byte back, a run of equal bytes
    // matches up to 273.
    const size_t most = std::min<size_t>(kMatchLongest, data_.size() - position);
    size_t length = 0;
    while (length < most && data_[from + length] == data_[position + length]) ++length;
    return static_cast<uint32_t>(length);
  }

 private:
  size_t hash(size_t position) const {
    const uint32_t value = data_[position] | (uint32_t{data_[position + 1]} << 8) |
                           (uint32_t{data_[position + 2]} << 16);
    return (value * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const uint8_t> data_;
  std::vector<int32_t> head_;
  std::vector<int32_t> previous_;
  size_t inserted_ = 0;
};

bool worth_a_match(const Match& match) {
  return match.length >= 3 || (match.length == 2 && match.distance <= kShortMatchMostDistance);
}

}  // namespace

std::vector<uint8_t> pack_own_image(std::span<const uint8_t> original) {
  std::vector<uint8_t> program(original.begin(), original.end());
  convert_branch_targets(program, true);
  RangeEncoder coder;
  auto model = std::make_unique<Model>();
  MatchFinder finder(program);
  int state = 0;
  uint32_t last_distance = 0;

  size_t position = 0;
  while (position < program.size()) {
    // The guard keeps the source from starting before the data, also at position 0.
    const uint32_t repeat_length =
        position > last_distance ? finder.match_length(position, position - last_distance - 1) : 0;
    Match match = finder.longest(position);
    // A repeat codes no distance, so it may be up to two bytes shorter: 5 beats a match of 7, but
    // not one of 8.
    bool repeat = repeat_length >= kMatchShortest && repeat_length + 2 >= match.length;
    bool take_match = !repeat && worth_a_match(match);
    // One step of lazy matching: a clearly longer match one byte on wins.
    if (take_match && match.length < kGoodEnoughLength) {
      // A match of 4 gives way to one of 6, not 5; this byte then goes out as a literal and the
      // next round searches again.
      const Match next = finder.longest(position + 1);
      if (next.length > match.length + 1) take_match = false;
    }

    if (!repeat && !take_match) {
      model->code_is_match(coder, state, position, 0);
      model->code_literal(coder, position == 0 ? 0 : program[position - 1], program[position]);
      state = next_state(state, kLiteral);
      ++position;
      continue;
    }
    model->code_is_match(coder, state, position, 1);
    if (repeat) {
      coder.bit(model->is_repeat[state], 1);
      model->repeat_length.code(coder, repeat_length);
      state = next_state(state, kRepeat);
      position += repeat_length;
    } else {
      coder.bit(model->is_repeat[state], 0);
      model->match_length.code(coder, match.length);
      // The length goes first because it selects the distance's slot tree.
      model->code_distance(coder, match.length, match.distance);
      last_distance = match.distance;
      state = next_state(state, kMatch);
      position += match.length;
    }
  }

  std::vector<uint8_t> packed(kSizeFieldBytes);
  const auto size = static_cast<uint32_t>(program.size());
  // Lowest byte first: 300 gives 2C 01 00 00. An empty program packs to nine zero bytes, four of
  // size and five from finish.
  for (uint32_t i = 0; i < kSizeFieldBytes; ++i) packed[i] = static_cast<uint8_t>(size >> (8 * i));
  std::vector<uint8_t> coded = coder.finish();
  packed.insert(packed.end(), coded.begin(), coded.end());
  return packed;
}

}  // namespace korvanta
