# Header views: how the build holds the layers. A view is an interface
# target whose include folder, build/views/NAME, holds symbolic links to the
# headers a layer may use and nothing else, so code keeps naming headers
# from the project root ("platform/machine/machine.h") and an include the layer may
# not use is not found. A view of single headers also holds every header
# they include, in whatever folder, as a user of them needs those to
# compile, as long as they lie WITHIN the folders the layer may use: an
# include a header of the view may not make is left out, so it fails where
# that header is compiled. A whole folder is linked as one link and brings
# nothing else.
#
# korvanta_header_view(NAME [FOLDERS folder...] [HEADERS file... WITHIN folder...])
#   folders and files relative to the project root.

# korvanta_header_closure(OUT header...): the headers and, recursively, the
# project headers they include. Every file read makes CMake run again when
# it changes, so a view follows a new include line.
function(korvanta_header_closure out)
  set(closure)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST closure OR NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
      continue()
    endif()
    list(APPEND closure ${header})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        list(APPEND pending ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

function(korvanta_header_view name)
  cmake_parse_arguments(ARG "" "" "FOLDERS;HEADERS;WITHIN" ${ARGN})
  set(view ${PROJECT_BINARY_DIR}/views/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(folder IN LISTS ARG_FOLDERS)
    get_filename_component(parent ${view}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
  endforeach()
  korvanta_header_closure(headers ${ARG_HEADERS})
  set(allowed)
  foreach(header IN LISTS headers)
    foreach(folder IN LISTS ARG_WITHIN)
      string(FIND "${header}" "${folder}/" at)
      if(at EQUAL 0 AND NOT header IN_LIST allowed)
        list(APPEND allowed ${header})
      endif()
    endforeach()
  endforeach()
  foreach(header IN LISTS allowed)
    set(in_folder FALSE)
    foreach(folder IN LISTS ARG_FOLDERS)
      string(FIND "${header}" "${folder}/" at)
      if(at EQUAL 0)
        set(in_folder TRUE)
      endif()
    endforeach()
    if(NOT in_folder)
      get_filename_component(parent ${view}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC)
    endif()
  endforeach()
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${view})
endfunction()

# korvanta_folder_headers(OUT folder...): the headers directly in the
# folders of the project, relative to its root; a detail/ folder below
# stays private.
function(korvanta_folder_headers out)
  set(headers)
  foreach(folder IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND headers ${found})
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()
