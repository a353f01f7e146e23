# Included by the top level after every program's target exists.
#
# dist (part of all): the seventeen distribution files in build/dist, with
# the starter's and the demo main module's program modules
# (starter/CMakeLists.txt, tools/demo_module/CMakeLists.txt), and the same
# files as the diskette image build/dist/KORVANTA.IMG (dated
# SOURCE_DATE_EPOCH when set, else the starter module's build time).
if(KORVANTA_UNIT_TESTS_ONLY)
  return()
endif()

korvanta_executable(korvanta-mkdist SOURCES ${CMAKE_CURRENT_LIST_DIR}/mkdist_main.cpp LINKS mkdist_core host_options)

if(NOT TARGET starter_module_exe)
  message(STATUS "dist: no starter module (target starter_module_exe); no distribution is made")
  return()
endif()
set(dist_folder ${PROJECT_BINARY_DIR}/dist)
set(starter_file ${PROJECT_BINARY_DIR}/modules/KORVANTA.EXE)
set(dist_names KORVANTA.EXE KORVANTE.OVL DEMO.EXE DEMO-1.KOR DEMO-2.KOR DEMO-3.KOR KORVANTA.DAT
    KORV_001.DAT KORV_002.DAT KORV_003.DAT KORV_004.DAT KORV_005.DAT KORV_006.DAT
    KORVANTA.TXT BESTELL.TXT KORVANTA.BAT)
set(module_arguments)
set(module_depends)
if(TARGET demo_module_ovl)
  list(APPEND dist_names KORVANTA.OVL)
  set(module_file ${PROJECT_BINARY_DIR}/modules/KORVANTA.OVL)
  set(module_arguments --module ${module_file})
  set(module_depends demo_module_ovl ${module_file})
else()
  message(STATUS "dist: no demo main module (target demo_module_ovl); build/dist is made without KORVANTA.OVL")
endif()
list(TRANSFORM dist_names PREPEND ${dist_folder}/ OUTPUT_VARIABLE dist_files)
set(dist_image ${dist_folder}/KORVANTA.IMG)

add_custom_command(
  OUTPUT ${dist_files} ${dist_image}
  COMMAND korvanta-mkdist ${dist_folder} --image ${dist_image} --starter ${starter_file} ${module_arguments}
  DEPENDS korvanta-mkdist starter_module_exe ${starter_file} ${module_depends}
  COMMENT "Writing the sample distribution into ${dist_folder}")
add_custom_target(dist ALL DEPENDS ${dist_files} ${dist_image})
