// Bytes as the tests hand them to the machine: a string's bytes as a span,
// and a memory file holding bytes for the calls that take a descriptor.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvanta {

inline std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A memory file holding `bytes`, read from its start by whoever gets it.
// `flags` as memfd_create takes them: 0 lets a child inherit it (a script
// its interpreter reads), MFD_CLOEXEC keeps it in this process.
inline int memory_file(const std::string& bytes, unsigned flags = MFD_CLOEXEC) {
  const int descriptor = memfd_create("korvanta-test", flags);
  EXPECT_GE(descriptor, 0);
  EXPECT_EQ(write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  return descriptor;
}

}  // namespace korvanta
