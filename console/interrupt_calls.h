// The programs' two low doors to the machine: an interrupt call with chosen
// register values, through ten 16-bit register cells, and the reading of
// one byte of memory.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace korvanta {

// Cell numbers: 0 flags, 1 AX, 2 BX, 3 CX, 4 DX, 5 SI, 6 DI, 7 BP, 8 DS, 9 ES.
inline constexpr int kRegisterCells = 10;
inline constexpr int kCellFlags = 0;
inline constexpr int kCellAx = 1;
inline constexpr int kCellBx = 2;
inline constexpr int kCellCx = 3;
inline constexpr int kCellDx = 4;
inline constexpr int kCellSi = 5;
inline constexpr int kCellDi = 6;
inline constexpr int kCellBp = 7;
inline constexpr int kCellDs = 8;
inline constexpr int kCellEs = 9;

// One per program; every cell starts at 0 and the peek segment at the
// program's data segment. Does not own the machine.
class InterruptCalls {
 public:
  explicit InterruptCalls(Machine& machine) : machine_(machine) {}

  // Stores the low 16 bits of `value` (-32768 to 65535, else 6) in cell
  // `number` (1-9, else 5).
  void set_register(int number, int64_t value);
  // Cell `number` (0-9, else 5) read as a signed 16-bit number.
  int16_t get_register(int number) const;
  // Loads AX to ES from cells 1-9, calls interrupt `number` (0-255, else 5)
  // as INT would, and stores the flags and AX to ES back into cells 0-9.
  void call_interrupt(int64_t number);
  // The segment peek_byte reads (-32768 to 65535, else 6); none: the
  // program's data segment.
  void set_peek_segment(std::optional<int64_t> segment);
  // The byte at the peek segment and the low 16 bits of `offset`
  // (-32768 to 65535, else 6).
  uint8_t peek_byte(int64_t offset) const;

 private:
  Machine& machine_;
  std::array<uint16_t, kRegisterCells> cells_{};
  std::optional<uint16_t> peek_segment_;
};

// A value a program gives for a 16-bit register, address or segment: its
// low 16 bits; outside -32768 to 65535, error 6.
uint16_t word_of(int64_t value);

}  // namespace korvanta
