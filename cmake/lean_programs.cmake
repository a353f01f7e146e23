# The programs a session starts again and again (the command interpreter
# once per COPY, the installer, the starter) pay their process start every
# time: each shared library is one more file for the dynamic loader to map
# and relocate. So they take the C++ runtime and liblzma and zlib from the
# static archives and map only the C library and libgcc_s (docs/decisions.md,
# "Building"). The unwinder stays the shared libgcc_s, the one a frontend
# module's exceptions (the window's end of the session) travel through.
# The sanitizer builds keep the shared runtime their tools expect.

# korvanta_host_link(VAR IMPORTED_TARGET ARCHIVE): VAR becomes the link item
# for a host library: ARCHIVE (found beside the shared one) for a lean
# program, IMPORTED_TARGET for everything else. Without the archive, or
# with KORVANTA_STATIC_HOST_ARCHIVES off (a distribution's package), always
# the imported target.
function(korvanta_host_link var imported archive)
  get_target_property(shared ${imported} INTERFACE_LINK_LIBRARIES)
  set(folders)
  foreach(path IN LISTS shared)
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
  endforeach()
  string(MAKE_C_IDENTIFIER "KORVANTA_ARCHIVE_${archive}" cache_name)
  find_library(${cache_name} NAMES ${archive} HINTS ${folders} NO_CMAKE_ENVIRONMENT_PATH)
  if(${cache_name} AND KORVANTA_STATIC_HOST_ARCHIVES AND NOT KORVANTA_SANITIZE AND NOT KORVANTA_FUZZ
     AND NOT KORVANTA_TSAN)
    set(${var} "$<IF:$<BOOL:$<TARGET_PROPERTY:KORVANTA_LEAN_PROGRAM>>,${${cache_name}},${imported}>"
        PARENT_SCOPE)
  else()
    set(${var} ${imported} PARENT_SCOPE)
  endif()
endfunction()

# korvanta_lean_programs(TARGET...): the programs above, where they exist.
function(korvanta_lean_programs)
  if(KORVANTA_SANITIZE OR KORVANTA_FUZZ OR KORVANTA_TSAN)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    if(TARGET ${program})
      set_target_properties(${program} PROPERTIES KORVANTA_LEAN_PROGRAM ON)
      target_link_options(${program} PRIVATE -static-libstdc++ -Wl,-O1 -Wl,--as-needed)
    endif()
  endforeach()
endfunction()
