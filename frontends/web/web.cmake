# The web frontend (web/): a library of its own that exists only where
# civetweb is (Debian: libcivetweb-dev); without it, no_web_parts.cpp tells
# the launcher (its own target) that there is none. The page under web/page is built into
# the program as a generated source.
option(KORVANTA_WEB "civetweb web frontend" ON)
set(no_web_parts ${CMAKE_CURRENT_SOURCE_DIR}/web/no_web_parts.cpp)
# Debian's civetweb CMake files name a server program the package does not
# hold, so the header and the library are looked up directly. The library
# is loaded only when a web session starts (web/civetweb_calls.cpp).
if(KORVANTA_WEB)
  find_path(CIVETWEB_INCLUDE_DIR civetweb.h)
  find_library(CIVETWEB_LIBRARY civetweb)
endif()
if(KORVANTA_WEB AND CIVETWEB_INCLUDE_DIR AND CIVETWEB_LIBRARY)
  message(STATUS "Web frontend: civetweb found (${CIVETWEB_LIBRARY})")
  file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp)
  list(REMOVE_ITEM web_sources ${no_web_parts})
  file(GLOB web_page_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/page/*)
  string(REPLACE ";" "|" web_page_list "${web_page_files}")
  set(web_page_source ${PROJECT_BINARY_DIR}/generated/frontends/web/page_assets.cpp)
  add_custom_command(OUTPUT ${web_page_source}
                     COMMAND ${CMAKE_COMMAND} -DOUTPUT=${web_page_source} "-DFILES=${web_page_list}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
                     DEPENDS ${web_page_files} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
                     COMMENT "Building the web page into the program" VERBATIM)
  korvanta_library(frontends_web SOURCES ${web_sources} ${web_page_source} LINKS frontends frontends_glyphs ${CMAKE_DL_LIBS})
  target_include_directories(frontends_web SYSTEM PUBLIC ${CIVETWEB_INCLUDE_DIR})
elseif(KORVANTA_WEB)
  message(STATUS "Web frontend: off, civetweb not found (Debian: libcivetweb-dev)")
  list(APPEND launcher_sources ${no_web_parts})
else()
  message(STATUS "Web frontend: off (KORVANTA_WEB=OFF)")
  list(APPEND launcher_sources ${no_web_parts})
endif()
