// The processor registers an interrupt call passes and gets back.
#pragma once

#include <cstdint>

namespace korvanta {

// These masks sit where the x86 FLAGS word has the bits: carry is bit 0, zero bit 6 and interrupt
// enable bit 9.
inline constexpr uint16_t kFlagCarry = 0x0001;
inline constexpr uint16_t kFlagZero = 0x0040;
inline constexpr uint16_t kFlagInterrupt = 0x0200;

struct Registers {
  uint16_t flags = kFlagInterrupt;
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  // A byte setter replaces one half and keeps the other: with AX = 1234h, set_ah(0xAB) gives AB34h
  // and set_al(0xAB) gives 12ABh.
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  // Touches this one bit, so the interrupt flag and the rest pass through to the caller unchanged.
  void set_carry(bool on) { flags = static_cast<uint16_t>(on ? flags | kFlagCarry : flags & ~kFlagCarry); }
  void set_zero(bool on) { flags = static_cast<uint16_t>(on ? flags | kFlagZero : flags & ~kFlagZero); }
};

}  // namespace korvanta
