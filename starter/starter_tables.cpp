/*
 * Checks the machine's free conventional memory before filling the two tables, and empties them
 * again on release.
 */
#include "starter/starter_tables.h"

#include "console/error.h"
#include "console/free_memory.h"

namespace korvanta {

uint32_t starter_tables_bytes() {
  return static_cast<uint32_t>((kPictureBufferCells + kPaletteTableCells) * sizeof(uint16_t));
}

void StarterTables::reserve(Machine& machine, uint32_t program_bytes) {
  const uint32_t free_bytes = program_free_memory_bytes(machine);
  // The first test keeps the unsigned subtraction from wrapping: 60000 bytes free less 66009 for
  // the program would come out huge and pass.
  if (free_bytes < program_bytes || free_bytes - program_bytes < starter_tables_bytes()) {
    raise_error(error::kOutOfMemory);
  }
  picture_buffer_.assign(kPictureBufferCells, 0);
  palette_table_.assign(kPaletteTableCells, 0);
  reserved_ = true;
}

void StarterTables::release() {
  picture_buffer_ = {};
  palette_table_ = {};
  reserved_ = false;
}

}  // namespace korvanta
