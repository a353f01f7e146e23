# Shared compile settings and the helper that turns one folder into one library.

set(KORVANTA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(KORVANTA_WERROR)
  list(APPEND KORVANTA_WARNINGS -Werror)
endif()

if(KORVANTA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
  # With clang, every program and module takes the sanitizers' run time as a
  # shared library, as GCC's builds do: a module of this build (the PNG
  # writer) then also loads into a program built without them, the demo
  # main module.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE korvanta_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(korvanta_asan_runtime_dir ${korvanta_asan_runtime} DIRECTORY)
    add_link_options(-shared-libsan -Wl,-rpath,${korvanta_asan_runtime_dir})
  endif()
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

# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): bounds-checked libc calls where the size is known, stack
# protectors, and relocations resolved and made read-only at start. Every
# build but the sanitizers' takes it, so the programs tested are the
# programs shipped; fortification needs the optimiser, so a Debug build goes
# without it.
if(NOT KORVANTA_SANITIZE AND NOT KORVANTA_FUZZ AND NOT KORVANTA_TSAN)
  add_compile_options(-fstack-protector-strong)
  if(CMAKE_BUILD_TYPE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_definitions(_FORTIFY_SOURCE=2)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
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

# korvanta_test_batches(TARGET): a test program's files compile in batches
# of a few, each batch as one source, so that GoogleTest's headers and the
# kit's are parsed once a batch and their templates made once
# (CONTRIBUTING.md, "Test programs compile in batches"). The names a test
# file keeps to itself must therefore differ from those of the other files
# of its program.
option(KORVANTA_UNITY_TESTS "Compile the test programs' files in batches" ON)
set(KORVANTA_UNITY_TEST_BATCH 6 CACHE STRING "Test files compiled together as one source (0: all)")
# In an optimised build the test programs' own files compile lightly
# optimised and with line tables only, a third of the time of -O2 -g; the
# kit's libraries they test keep the build's options.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(korvanta_test_options_default "")
else()
  set(korvanta_test_options_default "-Og;-g1")
endif()
set(KORVANTA_TEST_COMPILE_OPTIONS "${korvanta_test_options_default}" CACHE STRING
    "Options the test programs' own files compile with, after the build's")
function(korvanta_test_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KORVANTA_UNITY_TESTS}
                        UNITY_BUILD_BATCH_SIZE ${KORVANTA_UNITY_TEST_BATCH})
  target_compile_options(${target} PRIVATE ${KORVANTA_TEST_COMPILE_OPTIONS})
endfunction()

# The seconds a test may take before it counts as hung and fails: a few
# times the slowest of its kind, under the sanitizers and the load of
# `make test` included (a unit test takes at most about 7 s, most of it
# waiting on an X server; an end-to-end test at most about 8 s, most of it
# the title pictures' real pauses; the browser journey about 40 s). A hang
# then fails in seconds instead of holding the run for minutes.
set(KORVANTA_UNIT_TEST_TIMEOUT 20)
set(KORVANTA_E2E_TEST_TIMEOUT 40)
set(KORVANTA_BROWSER_TEST_TIMEOUT 120)

# korvanta_test(NAME DIR LINKS ...): one GoogleTest program per test folder.
function(korvanta_test name)
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  korvanta_executable(${name} SOURCES ${sources}
                      LINKS ${ARG_LINKS} whole_tree_headers GTest::gtest GTest::gmock GTest::gtest_main)
  korvanta_test_batches(${name})
  # Every test program gets the shared test helpers (tests/support/).
  if(TARGET test_support)
    target_link_libraries(${name} PRIVATE test_support)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit TIMEOUT ${KORVANTA_UNIT_TEST_TIMEOUT})
endfunction()
