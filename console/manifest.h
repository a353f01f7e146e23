// The seventeen files of the KORVANTA distribution: names, exact sizes,
// content checks, and the orders in which the installer verifies and copies
// them and the starter checks them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace korvanta {

enum class Destination : uint8_t { installation_directory, root_directory };

struct ContentCheck {
  std::string_view text;  // "KOR1" or the file's own name
  uint32_t offset_bytes;  // 0 or 7
};

struct ManifestEntry {
  std::string_view name;
  uint32_t size_bytes;
  std::optional<ContentCheck> check;
  int copy_order;  // 1-17, the installer's copy steps
  Destination destination;
  int starter_order;  // 1-10, or 0 where the starter does not check it
};

inline constexpr int kManifestFiles = 17;
inline constexpr int kStarterCheckedFiles = 10;

// The size of KORVANTA.EXE as delivered: the starter's program module,
// packed and padded to exactly this size when the kit is built.
inline constexpr uint32_t kDeliveredStarterBytes = 66009;

using Manifest = std::array<ManifestEntry, kManifestFiles>;

// The manifest in verification order, with `starter_bytes` as the size of
// KORVANTA.EXE.
Manifest make_manifest(uint32_t starter_bytes);

// The entries the starter checks, in its order.
std::array<ManifestEntry, kStarterCheckedFiles> starter_check_list();

// The entries in the installer's copy order.
std::array<ManifestEntry, kManifestFiles> in_copy_order(const Manifest& manifest);

}  // namespace korvanta
