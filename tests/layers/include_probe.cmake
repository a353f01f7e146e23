# cmake -DCOMPILER=... -DSTANDARD=... -DINCLUDES=a|b|... -DROOT=project
#       -DHEADER=x.h -DEXPECT=compiles|refused -DSOURCE=probe.cpp -P include_probe.cmake
# Compiles one line, `#include "HEADER"`, with a target's include folders.
# `refused` passes only when the compiler stops because it cannot find
# HEADER itself, so a probe that fails for any other reason fails the test;
# and HEADER must be one of the project's, or any refusal would be hollow.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${ROOT}/${HEADER})
  message(FATAL_ERROR "${HEADER} is not a header of the project")
endif()
string(REPLACE "|" ";" include_folders "${INCLUDES}")
set(flags)
foreach(folder IN LISTS include_folders)
  list(APPEND flags -I${folder})
endforeach()
file(WRITE ${SOURCE} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${COMPILER} -std=c++${STANDARD} -fsyntax-only ${flags} ${SOURCE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(EXPECT STREQUAL "compiles")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "#include \"${HEADER}\" should compile here, but:\n${output}")
  endif()
  message(STATUS "#include \"${HEADER}\" compiles")
  return()
endif()
string(REGEX MATCH "[^\n]*(${HEADER}: No such file or directory|'${HEADER}' file not found)[^\n]*" refusal "${output}")
if(result EQUAL 0 OR NOT refusal)
  message(FATAL_ERROR "#include \"${HEADER}\" should be refused here (not found), but the compiler said "
                      "(exit ${result}):\n${output}")
endif()
message(STATUS "refused as it should be: ${refusal}")
