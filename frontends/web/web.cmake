# The web frontend (web/): a library of its own, with its own HTTP and
# WebSocket server on POSIX sockets, which the module korvanta-web.so
# carries (frontends/CMakeLists.txt); with KORVANTA_WEB off there is no
# module and the launcher finds none. The page under web/page is built into
# the module as a generated source.
option(KORVANTA_WEB "web frontend (the screen as a page)" ON)
if(KORVANTA_WEB)
  message(STATUS "Web frontend: on")
  file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/*.cpp)
  list(FILTER web_sources EXCLUDE REGEX "_module_entry\\.cpp$")
  file(GLOB web_page_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/page/*)
  string(REPLACE ";" "|" web_page_list "${web_page_files}")
  set(web_page_source ${PROJECT_BINARY_DIR}/generated/frontends/web/page_assets.cpp)
  add_custom_command(OUTPUT ${web_page_source}
                     COMMAND ${CMAKE_COMMAND} -DOUTPUT=${web_page_source} "-DFILES=${web_page_list}"
                             -P ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
                     DEPENDS ${web_page_files} ${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake
                     COMMENT "Building the web page into the program" VERBATIM)
  korvanta_library(frontends_web SOURCES ${web_sources} ${web_page_source} LINKS frontends frontends_glyphs)
else()
  message(STATUS "Web frontend: off (KORVANTA_WEB=OFF)")
endif()
