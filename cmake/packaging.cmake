# `make deb`: Debian packages through CPack. "korvanta" holds the terminal
# kit; the window and sound card module goes into "korvanta-window", which
# the kit only recommends, so that a terminal-only installation pulls in no
# SDL2. Dependencies come from the
# shared libraries the programs actually link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME korvanta)
set(CPACK_PACKAGE_VENDOR "KORVANTA kit developers")
# The maintainer is whoever builds the package: Debian's DEBFULLNAME and
# DEBEMAIL when set (as dch takes them), else the author of the commit the
# package is built from.
set(KORVANTA_PACKAGE_MAINTAINER "" CACHE STRING "Maintainer of the Debian packages (Name <address>)")
if(KORVANTA_PACKAGE_MAINTAINER)
  set(korvanta_maintainer "${KORVANTA_PACKAGE_MAINTAINER}")
elseif(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(korvanta_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 "--format=%an <%ae>"
                  OUTPUT_VARIABLE korvanta_maintainer OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT korvanta_maintainer)
  message(STATUS "Debian packages: no maintainer known; set KORVANTA_PACKAGE_MAINTAINER or DEBFULLNAME and DEBEMAIL")
  set(korvanta_maintainer "KORVANTA kit developers <unknown>")
endif()
set(CPACK_PACKAGE_CONTACT "${korvanta_maintainer}")
# The synopsis line of every package; CPack puts it before each description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "delivery kit of the DOS application KORVANTA, on an emulated PC")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL terminal)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_TERMINAL_PACKAGE_NAME korvanta)
set(CPACK_DEBIAN_TERMINAL_DESCRIPTION
    "The installer and the starter of the KORVANTA kit, a German DOS application
of 1994, with the PC they need: an emulated machine and DOS with its own
command interpreter, shown in a terminal, as a page in a browser (served on
127.0.0.1), or headless for scripts; the package korvanta-window shows it in
a window. A sample distribution lies in /usr/share/korvanta/dist.")
if(TARGET korvanta-window)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME korvanta-window)
  # The window draws with the PC's font from the console's fonts, else
  # from unifont's, both read at run time.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "korvanta (= ${PROJECT_VERSION}), console-data | unifont")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "The window frontend and the sound card of the KORVANTA kit: its emulated
PC in an SDL2 window, its speaker through the sound card
(KORVANTA_FRONTEND=window), and a desktop entry that opens the kit's DOS
prompt in a window.")
  set(CPACK_DEBIAN_TERMINAL_PACKAGE_RECOMMENDS korvanta-window)
endif()

# What Debian asks of every package: the copyright file and the changelog
# in the doc folder.
# Both name the maintainer above.
set(debian_generated ${PROJECT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_generated}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_generated}/changelog @ONLY)
add_custom_command(
  OUTPUT ${debian_generated}/changelog.gz
  COMMAND sh -c "gzip -9n < '${debian_generated}/changelog' > '${debian_generated}/changelog.gz'"
  DEPENDS ${debian_generated}/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_generated}/changelog.gz)
install(FILES ${debian_generated}/copyright ${debian_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvanta COMPONENT terminal)
if(TARGET korvanta-window)
  install(FILES ${debian_generated}/copyright ${debian_generated}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvanta-window COMPONENT window)
  # The desktop's way in: the kit's DOS prompt in a window.
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/korvanta.desktop.in ${debian_generated}/korvanta.desktop @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/window-prompt.in ${debian_generated}/window-prompt @ONLY)
  install(FILES ${debian_generated}/korvanta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT window)
  install(PROGRAMS ${debian_generated}/window-prompt DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korvanta
          COMPONENT window)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/korvanta.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
endif()

include(CPack)
