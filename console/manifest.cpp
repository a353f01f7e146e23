/*
 * Keeps one constant table of the distributed files and derives three views from it. The order of
 * the rows is the verification order; the copy and starter orders are numbers inside each entry,
 * so one row carries its place in all three. Callers get copies, and the table itself never
 * changes.
 */
#include "console/manifest.h"

#include <algorithm>

namespace korvanta {
namespace {

constexpr ContentCheck kSignature{"KOR1", 0};
constexpr uint32_t kStarterSizePlaceholder = 0;
constexpr auto kInstall = Destination::installation_directory;

constexpr Manifest kManifest = {{
    {"KORVANTA.EXE", kStarterSizePlaceholder, std::nullopt, 1, kInstall, 0},
    {"KORVANTA.OVL", 117993, std::nullopt, 2, kInstall, 1},
    {"KORVANTE.OVL", 87023, std::nullopt, 3, kInstall, 2},
    {"DEMO.EXE", 68230, std::nullopt, 4, kInstall, 0},
    {"DEMO-1.KOR", 284, kSignature, 5, kInstall, 0},
    {"DEMO-2.KOR", 284, kSignature, 6, kInstall, 0},
    {"DEMO-3.KOR", 284, kSignature, 7, kInstall, 0},
    {"KORVANTA.DAT", 852, kSignature, 8, kInstall, 3},
    {"KORV_001.DAT", 57082, ContentCheck{"KORV_001.DAT", 0}, 10, kInstall, 4},
    {"KORV_002.DAT", 88122, ContentCheck{"KORV_002.DAT", 0}, 11, kInstall, 5},
    {"KORV_003.DAT", 64836, ContentCheck{"KORV_003.DAT", 7}, 12, kInstall, 6},
    {"KORV_004.DAT", 58868, ContentCheck{"KORV_004.DAT", 7}, 13, kInstall, 7},
    {"KORV_005.DAT", 58116, ContentCheck{"KORV_005.DAT", 7}, 14, kInstall, 8},
    {"KORV_006.DAT", 53792, ContentCheck{"KORV_006.DAT", 7}, 15, kInstall, 0},
    {"KORVANTA.TXT", 47226, std::nullopt, 16, kInstall, 9},
    {"BESTELL.TXT", 1606, std::nullopt, 17, kInstall, 10},
    {"KORVANTA.BAT", 47, std::nullopt, 9, Destination::root_directory, 0},
}};

}  // namespace

Manifest make_manifest(uint32_t starter_bytes) {
  Manifest manifest = kManifest;
  // Relies on KORVANTA.EXE being the first row; moving it would give this size to another file.
  manifest[0].size_bytes = starter_bytes;
  return manifest;
}

std::array<ManifestEntry, kStarterCheckedFiles> starter_check_list() {
  std::array<ManifestEntry, kStarterCheckedFiles> list{};
  for (const ManifestEntry& entry : kManifest) {
    // Orders count from 1, so KORVANTA.DAT with order 3 lands at index 2. The table must use each
    // of 1 to 10 exactly once, or a slot stays empty. KORVANTA.EXE has order 0, which keeps its
    // zero size out of this list.
    if (entry.starter_order > 0) list[static_cast<size_t>(entry.starter_order - 1)] = entry;
  }
  return list;
}

std::array<ManifestEntry, kManifestFiles> in_copy_order(const Manifest& manifest) {
  std::array<ManifestEntry, kManifestFiles> ordered = manifest;
  // KORVANTA.BAT shows the difference: last in the table, it is copied ninth.
  std::sort(ordered.begin(), ordered.end(),
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.copy_order < b.copy_order; });
  return ordered;
}

}  // namespace korvanta
