# Shared compile settings and the helper that turns one folder into one library.

set(KORVANTA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(KORVANTA_WERROR)
  list(APPEND KORVANTA_WARNINGS -Werror)
endif()

if(KORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
option(KORVANTA_TSAN "Build with ThreadSanitizer (needs clang)" OFF)
if(KORVANTA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(KORVANTA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# korvanta_target_options(TARGET): the options every program and library of
# the kit compiles with, its warnings above all.
function(korvanta_target_options target)
  target_compile_options(${target} PRIVATE ${KORVANTA_WARNINGS})
endfunction()

# korvanta_library(NAME [SOURCES ...] [LINKS ...] [PRIVATE_LINKS ...]): the
# SOURCES (default: every .cpp below the folder) as one static library.
# LINKS are what its users get too (its own public header view among them),
# PRIVATE_LINKS what only its own sources see; linking still follows. No
# include folder comes by itself: the views of cmake/layers.cmake say what a
# library may include.
function(korvanta_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS;SOURCES" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  korvanta_target_options(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# korvanta_executable(NAME SOURCES ... [LINKS ...]): one program with the
# kit's options.
function(korvanta_executable name)
  cmake_parse_arguments(ARG "" "" "LINKS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korvanta_target_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
endfunction()

# korvanta_test(NAME DIR LINKS ...): one GoogleTest program per test folder.
function(korvanta_test name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  korvanta_executable(${name} SOURCES ${sources}
                      LINKS ${ARG_LINKS} whole_tree_headers GTest::gtest GTest::gmock GTest::gtest_main)
  # Every test program gets the shared test helpers (tests/support/).
  if(TARGET test_support)
    target_link_libraries(${name} PRIVATE test_support)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()
