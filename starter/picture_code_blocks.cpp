#include "starter/picture_code_blocks.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KORVANTA_CODE_BLOCKS 1
#endif

namespace korvanta {

#ifdef KORVANTA_CODE_BLOCKS

#define KORVANTA_CODE_BLOCK_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

bool code_blocks_available() {
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return available;
}

namespace {

constexpr uint64_t kEvenBytes = 0x5555555555555555ULL;

// Of the bytes above C0h (`high`, one bit a byte), those that start a run
// code, given that the block's first byte starts a code or is not in
// `high`. Every byte after a byte that stands for itself or after a run
// code's byte starts a code, so the first of a row of high bytes does, and
// then every other one: a row that begins on an even byte starts codes on
// its even bytes, one that begins on an odd byte on its odd bytes. Adding
// each row's first bit to the row clears exactly the rows that begin on an
// even byte.
KORVANTA_CODE_BLOCK_TARGET inline uint64_t run_code_starts(uint64_t high) {
  const uint64_t row_firsts = high & ~(high << 1);
  const uint64_t even_rows = high & ~(high + (row_firsts & kEvenBytes));
  return (even_rows & kEvenBytes) | (high & ~even_rows & ~kEvenBytes);
}

// The 64 bytes of `bytes` from `first` on (what lies past the 64th byte
// is of no use: the stores after it write over it).
KORVANTA_CODE_BLOCK_TARGET inline __m512i bytes_from(__m512i bytes, uint32_t first) {
  const __m512i positions = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                                            45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                                            27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                            9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // The masked form: the plain one starts from an undefined register, which
  // GCC 12 takes for an uninitialised read.
  return _mm512_maskz_permutexvar_epi8(~0ULL, _mm512_add_epi8(positions, _mm512_set1_epi8(static_cast<char>(first))),
                                       bytes);
}

}  // namespace

KORVANTA_CODE_BLOCK_TARGET const uint8_t* expand_code_blocks(const uint8_t* code, const uint8_t* end, uint8_t*& out) {
  const __m512i run_base = _mm512_set1_epi8(static_cast<char>(0xC0));
  const __m512i run_of_one = _mm512_set1_epi8(static_cast<char>(0xC1));
  uint8_t* to = out;
  // 1 while a block's first byte is the byte of the run code before it.
  uint64_t taken_by_run = 0;
  for (; end - code >= kCodeBlockBytes; code += kCodeBlockBytes) {
    const __m512i bytes = _mm512_loadu_si512(code);
    const __m512i next_bytes = _mm512_loadu_si512(code + 1);
    const uint64_t high = _mm512_cmpgt_epu8_mask(bytes, run_base);
    const uint64_t longer = _mm512_cmpgt_epu8_mask(bytes, run_of_one);
    // Both cases worked out before the first byte's is known: the block's
    // loads and compares wait for nothing of the block before.
    const uint64_t starts_if_free = run_code_starts(high);
    const uint64_t starts_if_taken = run_code_starts(high & ~1ULL);
    // Picked by a mask, not a branch: which case holds changes from block
    // to block with the data.
    const uint64_t run_starts = starts_if_free ^ ((starts_if_free ^ starts_if_taken) & (0 - taken_by_run));
    const uint64_t code_starts = ~((run_starts << 1) | taken_by_run);
    const uint64_t long_runs = run_starts & longer;
    // Codes of one byte: a byte that stands for itself, and a run of one,
    // whose byte is the next one. Packed in stream order.
    const uint64_t one_byte_codes = code_starts & ~long_runs;
    const __m512i one_byte_values = _mm512_mask_blend_epi8(run_starts & ~longer, bytes, next_bytes);
    const __m512i packed = _mm512_maskz_compress_epi8(one_byte_codes, one_byte_values);
    // Each longer run after the one-byte codes before it.
    uint32_t packed_out = 0;
    for (uint64_t runs = long_runs; runs != 0; runs = _blsr_u64(runs)) {
      const auto at = static_cast<uint32_t>(_tzcnt_u64(runs));
      const auto packed_before = static_cast<uint32_t>(_mm_popcnt_u64(_bzhi_u64(one_byte_codes, at)));
      _mm512_storeu_si512(to, bytes_from(packed, packed_out));
      to += packed_before - packed_out;
      packed_out = packed_before;
      _mm512_storeu_si512(to, _mm512_set1_epi8(static_cast<char>(code[at + 1])));
      to += code[at] - 0xC0;
    }
    _mm512_storeu_si512(to, bytes_from(packed, packed_out));
    to += static_cast<uint32_t>(_mm_popcnt_u64(one_byte_codes)) - packed_out;
    taken_by_run = run_starts >> 63;
  }
  out = to;
  return code + taken_by_run;
}

#else

bool code_blocks_available() { return false; }

const uint8_t* expand_code_blocks(const uint8_t* code, const uint8_t*, uint8_t*&) { return code; }

#endif

}  // namespace korvanta
