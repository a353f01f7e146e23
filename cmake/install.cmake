# What `cmake --install` (and `make install`) puts under the prefix, with
# GNUInstallDirs: the programs in bin/, the sample distribution in
# share/korvanta/dist/, the man pages (docs/man) and the docs. Everything a
# terminal needs is the component "terminal" (with the sixel and PNG
# modules, frontends/CMakeLists.txt); the window and sound card module
# (korvanta-window.so) the component "window". cmake/packaging.cmake makes a Debian package of each.
set(KORVANTA_DATA_DIR ${CMAKE_INSTALL_DATADIR}/korvanta)
set(KORVANTA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/korvanta)

install(TARGETS korvanta korvanta-installer korvanta-command korvanta-mkdist
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT terminal)
# The sample distribution as mkdist wrote it: a diskette's files, read by
# the installer and copied, never run by the host.
install(DIRECTORY ${PROJECT_BINARY_DIR}/dist/ DESTINATION ${KORVANTA_DATA_DIR}/dist
        COMPONENT terminal FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The README beside a docs/ folder of the docs it links, as in the source
# tree, so that its links hold where it is installed. The maintainers' notes
# (performance figures, how to contribute) stay in the source tree.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KORVANTA_DOC_DIR} COMPONENT terminal)
install(FILES ${PROJECT_SOURCE_DIR}/docs/settings.md ${PROJECT_SOURCE_DIR}/docs/decisions.md
              ${PROJECT_SOURCE_DIR}/docs/architecture.md ${PROJECT_SOURCE_DIR}/docs/fonts.md
        DESTINATION ${KORVANTA_DOC_DIR}/docs COMPONENT terminal)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screens DESTINATION ${KORVANTA_DOC_DIR}/docs COMPONENT terminal)

include(${CMAKE_CURRENT_LIST_DIR}/packaging.cmake)
