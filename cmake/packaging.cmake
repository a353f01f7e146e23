# `make deb`: Debian packages through CPack. "korvanta" holds the terminal
# kit; the window and sound card module goes into "korvanta-window", which
# the kit only recommends, so that a terminal-only installation pulls in no
# SDL2. Dependencies come from the
# shared libraries the programs actually link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME korvanta)
set(CPACK_PACKAGE_VENDOR "KORVANTA kit developers")
set(CPACK_PACKAGE_CONTACT "KORVANTA kit developers <kit@korvanta.example>")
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
command interpreter, shown in a terminal (or headless, for scripts). A
sample distribution lies in /usr/share/korvanta/dist.")
if(TARGET korvanta-window)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME korvanta-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "korvanta (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "The window frontend and the sound card of the KORVANTA kit: its emulated
PC in an SDL2 window, its speaker through the sound card
(KORVANTA_FRONTEND=window).")
  set(CPACK_DEBIAN_TERMINAL_PACKAGE_RECOMMENDS korvanta-window)
endif()

# What Debian asks of every package: the copyright file and the changelog
# in the doc folder.
set(debian_generated ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian_generated})
add_custom_command(
  OUTPUT ${debian_generated}/changelog.gz
  COMMAND sh -c "gzip -9n < '${CMAKE_CURRENT_LIST_DIR}/debian/changelog' > '${debian_generated}/changelog.gz'"
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${debian_generated}/changelog.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${debian_generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvanta COMPONENT terminal)
if(TARGET korvanta-window)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${debian_generated}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/korvanta-window COMPONENT window)
endif()

include(CPack)
