// The model of the kit's former packed program images (the anchor of
// bench/module_coder_sizes.cpp): an LZ77 stream of literals,
// matches and repeated matches, every decision and number coded bit by bit
// with adaptive probabilities through a binary range coder. The packer and
// the loader walk the very same model, so each step here is written once,
// for a `Coder` that either encodes the value it is given or decodes one:
//
//   unsigned bit(uint16_t& probability, unsigned value);   // the bit coded
//   uint32_t direct_bits(uint32_t value, int count);       // equal odds
//
// Stream: the decoded size (u32, little-endian), then the range coder's
// bytes, the first of which is always 0. The coded bytes are the program
// with its branch targets made absolute (convert_branch_targets).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace korvanta::packed_image {

inline constexpr int kProbabilityBits = 11;
inline constexpr uint16_t kProbabilityOne = 1u << kProbabilityBits;
inline constexpr uint16_t kProbabilityStart = kProbabilityOne / 2;
inline constexpr int kAdaptShift = 5;
// The range is renormalised one byte at a time below this.
inline constexpr uint32_t kRangeTop = 1u << 24;

inline constexpr uint32_t kSizeFieldBytes = 4;
inline constexpr uint32_t kCoderStartBytes = 5;

inline constexpr uint32_t kMatchShortest = 2;
inline constexpr uint32_t kMatchLongest = kMatchShortest + 8 + 8 + 256 - 1;   // 273

// The kind of the last two steps (literal, match, repeated match) predicts
// the next one.
enum Step : uint8_t { kLiteral = 0, kMatch = 1, kRepeat = 2 };
inline constexpr int kStateCount = 9;
inline constexpr int kPositionContexts = 4;
inline constexpr int kLiteralContexts = 8;   // the previous byte's top three bits
inline constexpr int kLengthContexts = 4;    // distances of short matches differ
inline constexpr int kSlotBits = 6;
inline constexpr uint32_t kFirstDirectSlot = 14;
inline constexpr int kAlignBits = 4;

inline int next_state(int state, Step step) { return step * 3 + state / 3; }

// The x86 call and jump instructions (E8h, E9h) hold a target relative to
// the next instruction; the same target called from many places repeats
// only once it is made absolute. Applied before packing and undone after
// unpacking. Whether a place is converted depends only on its opcode byte,
// which no conversion changes, and the four bytes after a converted opcode
// are skipped; so both directions convert exactly the same places.
inline void convert_branch_targets(std::span<uint8_t> bytes, bool to_absolute) {
  for (size_t i = 0; i + 5 <= bytes.size();) {
    if (bytes[i] != 0xE8 && bytes[i] != 0xE9) {
      ++i;
      continue;
    }
    uint32_t value = 0;
    for (int k = 4; k >= 1; --k) value = (value << 8) | bytes[i + k];
    const auto next = static_cast<uint32_t>(i + 5);
    value = to_absolute ? value + next : value - next;
    for (int k = 1; k <= 4; ++k, value >>= 8) bytes[i + k] = static_cast<uint8_t>(value);
    i += 5;
  }
}

using Probabilities = uint16_t;

template <size_t N>
using ProbabilityArray = std::array<Probabilities, N>;

// A tree of `bit_count` bits has its nodes at 1 to 2^bit_count - 1, so the
// mask never changes an index; it only keeps every index visibly inside.
template <typename Coder, size_t N>
uint32_t code_tree(Coder& coder, ProbabilityArray<N>& probabilities, int bit_count, uint32_t value) {
  static_assert(std::has_single_bit(N));
  uint32_t node = 1;
  for (int i = bit_count - 1; i >= 0; --i) {
    node = (node << 1) | coder.bit(probabilities[node & (N - 1)], (value >> i) & 1);
  }
  return node - (1u << bit_count);
}

// Lowest bit first: the low bits of a distance.
template <typename Coder, size_t N>
uint32_t code_reverse_tree(Coder& coder, ProbabilityArray<N>& probabilities, int bit_count,
                           uint32_t value) {
  static_assert(std::has_single_bit(N));
  uint32_t node = 1;
  uint32_t result = 0;
  for (int i = 0; i < bit_count; ++i) {
    const uint32_t bit = coder.bit(probabilities[node & (N - 1)], (value >> i) & 1);
    node = (node << 1) | bit;
    result |= bit << i;
  }
  return result;
}

// Lengths from kMatchShortest: 8 short, 8 middle, 256 long ones.
struct LengthModel {
  Probabilities choice = kProbabilityStart;
  Probabilities second_choice = kProbabilityStart;
  ProbabilityArray<8> short_tree;
  ProbabilityArray<8> middle_tree;
  ProbabilityArray<256> long_tree;

  LengthModel() {
    short_tree.fill(kProbabilityStart);
    middle_tree.fill(kProbabilityStart);
    long_tree.fill(kProbabilityStart);
  }

  template <typename Coder>
  uint32_t code(Coder& coder, uint32_t length) {
    const uint32_t n = length - kMatchShortest;
    if (coder.bit(choice, n >= 8) == 0) return kMatchShortest + code_tree(coder, short_tree, 3, n);
    if (coder.bit(second_choice, n >= 16) == 0) {
      return kMatchShortest + 8 + code_tree(coder, middle_tree, 3, n - 8);
    }
    return kMatchShortest + 16 + code_tree(coder, long_tree, 8, n - 16);
  }
};

// The slot of a distance (counted from 0): its two top bits and their place.
inline uint32_t distance_slot(uint32_t distance) {
  if (distance < 4) return distance;
  const int top = std::bit_width(distance) - 1;
  return static_cast<uint32_t>(2 * top) + ((distance >> (top - 1)) & 1);
}

struct Model {
  ProbabilityArray<kStateCount * kPositionContexts> is_match;
  ProbabilityArray<kStateCount> is_repeat;
  std::array<ProbabilityArray<256>, kLiteralContexts> literal;
  LengthModel match_length;
  LengthModel repeat_length;
  std::array<ProbabilityArray<1u << kSlotBits>, kLengthContexts> slot;
  std::array<ProbabilityArray<32>, kFirstDirectSlot> footer;
  ProbabilityArray<1u << kAlignBits> align;

  Model() {
    is_match.fill(kProbabilityStart);
    is_repeat.fill(kProbabilityStart);
    for (auto& tree : literal) tree.fill(kProbabilityStart);
    for (auto& tree : slot) tree.fill(kProbabilityStart);
    for (auto& tree : footer) tree.fill(kProbabilityStart);
    align.fill(kProbabilityStart);
  }

  template <typename Coder>
  unsigned code_is_match(Coder& coder, int state, uint64_t position, unsigned value) {
    return coder.bit(is_match[state * kPositionContexts + (position % kPositionContexts)], value);
  }

  template <typename Coder>
  uint8_t code_literal(Coder& coder, uint8_t previous, uint8_t value) {
    return static_cast<uint8_t>(code_tree(coder, literal[previous >> 5], 8, value));
  }

  // `distance` counts from 0 (the byte just before).
  template <typename Coder>
  uint32_t code_distance(Coder& coder, uint32_t length, uint32_t distance) {
    const uint32_t context = std::min(length - kMatchShortest, uint32_t{kLengthContexts - 1});
    const uint32_t s = code_tree(coder, slot[context], kSlotBits, distance_slot(distance));
    if (s < 4) return s;
    const int footer_bits = static_cast<int>(s >> 1) - 1;
    const uint32_t base = (2 | (s & 1)) << footer_bits;
    const uint32_t rest = distance - base;
    if (s < kFirstDirectSlot) return base + code_reverse_tree(coder, footer[s], footer_bits, rest);
    const uint32_t high = coder.direct_bits(rest >> kAlignBits, footer_bits - kAlignBits);
    const uint32_t low = code_reverse_tree(coder, align, kAlignBits, rest);
    return base + ((high << kAlignBits) | low);
  }
};

}  // namespace korvanta::packed_image
