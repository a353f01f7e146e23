// Title-picture codes 64 bytes at a time, on processors with the 512-bit
// byte instructions (compress and byte permute): where each code starts, which
// bytes stand for themselves and which runs are longer than one byte follow
// from the 64 bytes at once, so that a code's kind needs no branch. Bytes
// C1h-FFh repeat the byte after them (byte - C0h) times; the rest stand for
// themselves.
#pragma once

#include <cstdint>

namespace korvanta {

inline constexpr int kCodeBlockBytes = 64;
// How far past the expanded bytes a block's stores may reach.
inline constexpr int kCodeBlockOverreachBytes = 64;

// Whether this processor (and its system) has the instructions the blocks
// need; false on every other architecture. Asked once.
bool code_blocks_available();

// Expands the codes from `code`, which starts a code, in whole blocks of 64
// bytes while a block lies before `end`; `end` must leave at least the byte
// after it readable, for a run code on a block's last byte. Appends the
// bytes at `out` and returns the next code's start: a block's last run
// code takes its byte from the block after it. Stores may reach
// kCodeBlockOverreachBytes past the new `out`. Only where
// code_blocks_available().
const uint8_t* expand_code_blocks(const uint8_t* code, const uint8_t* end, uint8_t*& out);

}  // namespace korvanta
