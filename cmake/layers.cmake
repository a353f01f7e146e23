# The layers and what each may include (docs/architecture.md). Each view is
# an interface target (cmake/header_views.cmake); a folder's libraries link
# the views of what they may use, and expose to their users only the view of
# their own public headers.
include(${CMAKE_CURRENT_LIST_DIR}/header_views.cmake)

# Each folder seen whole, by its own sources (and by the layers that may use
# all of it: frontends/ and tools/ use all of platform's public headers).
foreach(folder platform console starter installer frontends tools)
  korvanta_header_view(${folder}_own FOLDERS ${folder})
endforeach()

# platform/: its public headers; detail/ stays its own.
korvanta_folder_headers(platform_public platform platform/machine platform/bios platform/dos)
korvanta_header_view(platform_headers HEADERS ${platform_public} WITHIN platform)

# console/: the programs' door, with the machine's types its calls name.
korvanta_folder_headers(console_public console)
korvanta_header_view(console_headers HEADERS ${console_public} WITHIN console platform)

# The PC's named constants and helpers every layer uses by name.
korvanta_header_view(platform_names HEADERS platform/pc_constants.h platform/function_numbers.h
                                            platform/text_colours.h platform/ascii_case.h WITHIN platform)

# Where the starter itself reaches the machine on DOS: its title pictures
# write the VGA ports 3C4h-3C9h and segment A000h and read their files
# through DOS handles. (Vectors and interrupt calls go through the console's
# dos_vector_calls.h and interrupt_calls.h.)
korvanta_header_view(platform_program_exceptions HEADERS platform/bios/vga.h platform/bios/screen_write.h
                                                         platform/dos/dos_files.h platform/dos/dos_codes.h
                     WITHIN platform)

# The launcher's one function, for a program's main.cpp; the join for a
# program that joins a running session.
korvanta_header_view(launcher_headers HEADERS frontends/launcher.h WITHIN frontends platform)
korvanta_header_view(join_launcher_headers HEADERS frontends/join_launcher.h WITHIN frontends platform)

# Single headers other layers may use of frontends/ and console/.
korvanta_header_view(host_options_headers HEADERS frontends/host/host_options.h WITHIN frontends platform)
korvanta_header_view(image_reader_headers HEADERS frontends/module_image/image_reader.h
                     WITHIN frontends platform)
korvanta_header_view(png_writer_headers HEADERS frontends/png/png_writer.h WITHIN frontends platform)
korvanta_header_view(packed_image_format_headers HEADERS console/packed_image_format.h WITHIN console)

# Headers the build writes (korvanta_version.h).
add_library(generated_headers INTERFACE)
target_include_directories(generated_headers INTERFACE ${PROJECT_BINARY_DIR}/generated)

# Tests, benchmarks, fuzzers and probes look inside every layer.
add_library(whole_tree_headers INTERFACE)
target_include_directories(whole_tree_headers INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
