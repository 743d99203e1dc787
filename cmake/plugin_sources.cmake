# The plug-in's sources, layer by layer from the bottom (scripts/check-layers keeps the includes
# pointing down). Files ending in _posix.cpp are the Linux stand-ins for Windows services; files
# ending in _windows.cpp exist only in the Windows builds.
set(ZDA_CORE_SOURCES
  src/platform/allocation.cpp
  src/platform/allocation_heap.cpp
  src/platform/crt_file_faults.cpp
  src/error/last_error.cpp
  src/stream/host_block.cpp
  src/stream/input_file.cpp
  src/stream/item_records.cpp
  src/stream/readers.cpp
  src/stream/sf_stream.cpp
  src/analysis/analyze_file.cpp
  src/analysis/measure_file_size.cpp
  src/analysis/path_parts.cpp
  src/analysis/probe_support.cpp
  src/analysis/skip_region.cpp
  src/analysis/text_report.cpp
  src/tga/analyze_tga.cpp
  src/tga/extension_fields.cpp
  src/tga/measure_image_data.cpp
  src/tga/read_developer_area.cpp
  src/tga/read_extension_area.cpp
  src/tga/read_image_id.cpp
  src/tga/read_tga_footer.cpp
  src/tga/read_tga_header.cpp
  src/tga/rle_packet_walk.cpp
  src/tga/skip_color_map.cpp
  src/tga/tga_step_io.cpp
  src/sunraster/analyze_sun_raster.cpp
  src/sunraster/detect_sun_raster.cpp
  src/plugin/exports.cpp
  src/plugin/messages.cpp
  src/plugin/module_handle.cpp
  src/plugin/plugin_info.cpp
  src/plugin/version_dialog.cpp)
if(WIN32)
  list(APPEND ZDA_CORE_SOURCES
    src/platform/crt_file_windows.cpp
    src/plugin/dll_main_windows.cpp)
else()
  list(APPEND ZDA_CORE_SOURCES
    src/platform/crt_file_posix.cpp
    src/platform/dialog_posix.cpp
    src/platform/local_memory_posix.cpp)
endif()
list(TRANSFORM ZDA_CORE_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

# The fuzz builds' platform layer: the file calls over a file held in memory (crt_file_memory.cpp)
# replace the C runtime's, so that the analysis target touches no disk, and an arena
# (allocation_arena.cpp) replaces the free store under AllocateBytes. The plug-in that ships and
# the tests keep the C runtime and the free store. ZDA_CORE_FUZZ_SOURCES is the plug-in code
# with both, for the test that proves they give the same analyses.
option(ZDA_MEMORY_FILES "Serve the analysed file from memory (fuzz builds)" OFF)
option(ZDA_ARENA_ALLOCATION "Allocate the plug-in's memory from an arena (fuzz builds)" OFF)
set(ZDA_CORE_FUZZ_SOURCES ${ZDA_CORE_SOURCES})
list(FILTER ZDA_CORE_FUZZ_SOURCES EXCLUDE REGEX "/crt_file_(posix|windows)\\.cpp$")
list(APPEND ZDA_CORE_FUZZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/crt_file_memory.cpp)
list(TRANSFORM ZDA_CORE_FUZZ_SOURCES REPLACE "/allocation_heap\\.cpp$" "/allocation_arena.cpp")
if(ZDA_MEMORY_FILES)
  list(FILTER ZDA_CORE_SOURCES EXCLUDE REGEX "/crt_file_(posix|windows)\\.cpp$")
  list(APPEND ZDA_CORE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/crt_file_memory.cpp)
endif()
if(ZDA_ARENA_ALLOCATION)
  list(TRANSFORM ZDA_CORE_SOURCES REPLACE "/allocation_heap\\.cpp$" "/allocation_arena.cpp")
endif()

# Linked into the shared plug-in only: the export table and the resources on Windows; elsewhere
# one anchor file, as add_library needs at least one source of its own.
if(WIN32)
  set(ZDA_PLUGIN_EXTRA_SOURCES src/plugin/ZDA_IMG.def src/plugin/ZDA_IMG.rc)
else()
  set(ZDA_PLUGIN_EXTRA_SOURCES src/plugin/module_anchor.c)
endif()
list(TRANSFORM ZDA_PLUGIN_EXTRA_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
