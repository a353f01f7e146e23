// Byte strings the title-picture tests build their streams from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace korvanta::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes repeated(size_t count, uint8_t value) { return Bytes(count, value); }

inline Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace korvanta::testing
