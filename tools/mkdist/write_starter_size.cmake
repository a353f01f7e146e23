# cmake -DSTARTER=FILE -DHEADER=FILE -P write_starter_size.cmake
# Writes the size of the starter as built into a header, and leaves the
# header untouched when the size is the same, so nothing rebuilds for it.
file(SIZE "${STARTER}" starter_bytes)
set(text "// Made by the build from the starter's file: the size of KORVANTA.EXE as delivered.
#pragma once

#include <cstdint>

namespace korvanta {
inline constexpr uint32_t kDeliveredStarterBytes = ${starter_bytes};
}  // namespace korvanta
")
if(EXISTS "${HEADER}")
  file(READ "${HEADER}" old_text)
  if(old_text STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${HEADER}" "${text}")
