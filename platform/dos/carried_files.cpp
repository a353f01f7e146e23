/*
 * Fills, hands out and clears one fixed table keyed by process id: an exec keeps the id, so the
 * next image of the same process matches it.
 */
#include "platform/dos/carried_files.h"

#include <cstring>

#include "platform/machine/detail/own_pid.h"

namespace korvanta {

bool carry_files(CarriedFiles& table, std::span<const CarriedFile> files) {
  if (files.size() > static_cast<size_t>(kCarriedFileCount)) return false;
  drop_carried_files(table);
  for (size_t i = 0; i < files.size(); ++i) table.files[i] = files[i];
  table.for_pid = detail::own_pid();
  return true;
}

std::vector<CarriedFile> take_carried_files(CarriedFiles& table) {
  std::vector<CarriedFile> files;
  if (table.for_pid != detail::own_pid()) return files;
  for (const CarriedFile& file : table.files) {
    // Dropping zeroes the whole table before each filling, so slots past the last file have number
    // 0.
    if (file.number != 0) files.push_back(file);
  }
  drop_carried_files(table);
  return files;
}

void drop_carried_files(CarriedFiles& table) { std::memset(&table, 0, sizeof table); }

}  // namespace korvanta
