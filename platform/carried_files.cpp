/*
 * Hands a set of files over through a fixed table that only the process that filled it can take,
 * and only once.
 */
#include "platform/carried_files.h"

#include <unistd.h>

#include <cstring>

namespace korvanta {
namespace {

int32_t own_pid() { return static_cast<int32_t>(getpid()); }

}  // namespace

bool carry_files(CarriedFiles& table, std::span<const CarriedFile> files) {
  // Checked before the old contents are dropped, so a refused set leaves the table intact.
  if (files.size() > static_cast<size_t>(kCarriedFileCount)) return false;
  drop_carried_files(table);
  for (size_t i = 0; i < files.size(); ++i) table.files[i] = files[i];
  // The process id survives exec but differs in a forked child.
  table.for_pid = own_pid();
  return true;
}

std::vector<CarriedFile> take_carried_files(CarriedFiles& table) {
  std::vector<CarriedFile> files;
  if (table.for_pid != own_pid()) return files;
  for (const CarriedFile& file : table.files) {
    // Number 0 marks an unused slot.
    if (file.number != 0) files.push_back(file);
  }
  drop_carried_files(table);
  return files;
}

void drop_carried_files(CarriedFiles& table) { std::memset(&table, 0, sizeof table); }

}  // namespace korvanta
