// The two tables the starter owns from its first step until just before the
// hand-over: the read buffer of the title pictures and the palette table of
// their fades. They are counted against the machine's free conventional
// memory above the starter's own, where a DOS program's far heap lies; the
// starter holds them only while it runs, so no other program sees them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/machine.h"
#include "starter/palette_fades.h"

namespace korvanta {

// The picture read buffer's 16-bit cells (64002 bytes); the palette table
// has kPaletteTableCells.
inline constexpr size_t kPictureBufferCells = 32001;

// One per starter; owns both tables.
class StarterTables {
 public:
  StarterTables() = default;
  StarterTables(const StarterTables&) = delete;
  StarterTables& operator=(const StarterTables&) = delete;

  // Reserves both tables, zero-filled, in the free conventional memory
  // above the `program_bytes` the program itself takes. Error 7 when they
  // do not fit; nothing is reserved then.
  void reserve(Machine& machine, uint32_t program_bytes);
  // Gives the picture buffer back, then the palette table. Nothing when
  // they are not reserved.
  void release();

  bool reserved() const { return reserved_; }
  // Empty while not reserved.
  std::span<uint16_t> picture_buffer() { return picture_buffer_; }
  // The picture read buffer as the bytes a file read fills.
  std::span<uint8_t> picture_bytes() {
    return {reinterpret_cast<uint8_t*>(picture_buffer_.data()), picture_buffer_.size() * sizeof(uint16_t)};
  }
  std::span<uint16_t> palette_table() { return palette_table_; }

 private:
  bool reserved_ = false;
  std::vector<uint16_t> picture_buffer_;
  std::vector<uint16_t> palette_table_;
};

// The memory both tables take from the machine, in bytes.
uint32_t starter_tables_bytes();

}  // namespace korvanta
