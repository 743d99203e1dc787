# The plug-in's code as one static library per layer, each linking only the layers below it
# (scripts/check-layers keeps the includes pointing down; the test layers.symbols_point_down
# checks the same of the symbols each layer's library leaves undefined). From the bottom:
#
#   platform    Windows services, or our stand-ins for them on Linux; chosen per variant below
#   error       the failure value and the last-error state
#   stream      SFStream, the record writers, the read-ahead file, the byte-order readers
#   analysis    the driver, the format table's shape, the probe, the report, the field cursor
#   tga, sunraster   one folder per format: its probe and its analysis; neither uses the other
#   plugin      the exports, the format table, the message and reason texts, the dialog
#
# A new format is a folder beside tga/ and sunraster/, a row in plugin/formats.cpp and a line
# here.
set(ZDA_LAYER_SOURCES_error last_error.cpp)
set(ZDA_LAYER_SOURCES_stream host_block.cpp input_file.cpp item_records.cpp readers.cpp
  sf_stream.cpp)
set(ZDA_LAYER_SOURCES_analysis analyze_file.cpp field_cursor.cpp measure_file_size.cpp
  path_parts.cpp probe_support.cpp text_report.cpp)
set(ZDA_LAYER_SOURCES_tga analyze_tga.cpp extension_fields.cpp measure_image_data.cpp
  read_developer_area.cpp read_extension_area.cpp read_image_id.cpp read_tga_footer.cpp
  read_tga_header.cpp rle_packet_walk.cpp skip_color_map.cpp)
set(ZDA_LAYER_SOURCES_sunraster analyze_sun_raster.cpp)
set(ZDA_LAYER_SOURCES_plugin diagnosis.cpp exports.cpp formats.cpp messages.cpp module_handle.cpp
  plugin_info.cpp reasons.cpp version_dialog.cpp)
if(WIN32)
  list(APPEND ZDA_LAYER_SOURCES_plugin dll_main_windows.cpp)
endif()
# Each layer and the layers it uses, bottom first; the platform layer is linked by the variant.
set(ZDA_LAYERS error stream analysis tga sunraster plugin)
set(ZDA_LAYER_USES_error "")
set(ZDA_LAYER_USES_stream error)
set(ZDA_LAYER_USES_analysis stream)
set(ZDA_LAYER_USES_tga analysis)
set(ZDA_LAYER_USES_sunraster analysis)
set(ZDA_LAYER_USES_plugin tga sunraster)

# The platform layer of each variant: the files of the shipped plug-in, and what takes their
# place in the variants that tests and fuzzers link.
set(ZDA_PLATFORM_SOURCES allocation.cpp)
if(WIN32)
  list(APPEND ZDA_PLATFORM_SOURCES process_lock_windows.cpp)
  set(ZDA_PLATFORM_FILES crt_file_windows.cpp)
  set(ZDA_PLATFORM_DIALOGS "")
else()
  list(APPEND ZDA_PLATFORM_SOURCES local_memory_posix.cpp process_lock_posix.cpp)
  set(ZDA_PLATFORM_FILES crt_file_posix.cpp)
  set(ZDA_PLATFORM_DIALOGS dialog_posix.cpp)
endif()
set(ZDA_PLATFORM_shipped ${ZDA_PLATFORM_SOURCES} ${ZDA_PLATFORM_FILES} ${ZDA_PLATFORM_DIALOGS}
  allocation_heap.cpp)
# Tests: the same files and heap, with the counters behind the fault seam and recording dialogs.
set(ZDA_PLATFORM_testing ${ZDA_PLATFORM_SOURCES} ${ZDA_PLATFORM_FILES} allocation_heap.cpp
  testing/fault_counters.cpp testing/dialog_doubles.cpp)
# Fuzzers: files served from memory and an arena under the allocations, so that an input costs
# no disk and the sanitizer watches every block.
set(ZDA_PLATFORM_fuzz ${ZDA_PLATFORM_SOURCES} ${ZDA_PLATFORM_DIALOGS} crt_file_memory.cpp
  allocation_arena.cpp testing/fault_counters.cpp)

# The settings every library of the plug-in's code shares.
function(zda_core_library target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC zda_record_format PRIVATE zda_warnings)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
  if(WIN32)
    target_compile_definitions(${target} PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
  if(ZDA_BUILD_FUZZ AND NOT ZDA_FUZZ_COVERAGE)
    # The file and pool functions defined in headers compare lengths and counts, not the input,
    # and every input reaches them: left out of the coverage hooks.
    target_compile_options(${target} PRIVATE
      -fsanitize-coverage-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/untraced_functions.txt)
  endif()
endfunction()

# The layers above the platform, compiled once without the fault seam (prefix zda) and, for the
# testing and fuzz variants, once with it (prefix zda_seamed).
function(zda_add_layers prefix seamed)
  foreach(layer IN LISTS ZDA_LAYERS)
    set(sources ${ZDA_LAYER_SOURCES_${layer}})
    list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/src/${layer}/)
    add_library(${prefix}_${layer} STATIC ${sources})
    zda_core_library(${prefix}_${layer})
    foreach(used IN LISTS ZDA_LAYER_USES_${layer})
      target_link_libraries(${prefix}_${layer} PUBLIC ${prefix}_${used})
    endforeach()
    if(seamed)
      target_compile_definitions(${prefix}_${layer} PUBLIC ZDA_FAULT_SEAM)
    endif()
  endforeach()
endfunction()

# One variant of the whole core: zda_core (what ships), zda_core_testing, zda_core_fuzz.
function(zda_add_core variant)
  set(prefix zda)
  set(seamed OFF)
  set(core zda_core)
  if(NOT variant STREQUAL "shipped")
    set(prefix zda_seamed)
    set(seamed ON)
    set(core zda_core_${variant})
  endif()
  if(NOT TARGET ${prefix}_plugin)
    zda_add_layers(${prefix} ${seamed})
  endif()
  set(sources ${ZDA_PLATFORM_${variant}})
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/src/platform/)
  add_library(zda_platform_${variant} STATIC ${sources})
  zda_core_library(zda_platform_${variant})
  if(seamed)
    target_compile_definitions(zda_platform_${variant} PUBLIC ZDA_FAULT_SEAM)
  endif()
  if(WIN32)
    target_link_libraries(zda_platform_${variant} PUBLIC user32)
  endif()
  add_library(${core} INTERFACE)
  target_link_libraries(${core} INTERFACE ${prefix}_plugin zda_platform_${variant})
endfunction()

if(ZDA_BUILD_FUZZ AND NOT ZDA_FUZZ_COVERAGE)
  # The record writer, the file layer and the field cursor compare lengths, counts and value
  # kinds, not the bytes of the input: tracing those comparisons (with the bounds checks UBSan
  # adds to them) took a fifth of the time of every input and taught the fuzzer nothing. Their
  # edges are still counted.
  set(untraced ${ZDA_LAYER_SOURCES_stream})
  list(TRANSFORM untraced PREPEND ${PROJECT_SOURCE_DIR}/src/stream/)
  set(untraced_platform ${ZDA_PLATFORM_SOURCES} ${ZDA_PLATFORM_FILES} crt_file_memory.cpp
    allocation_heap.cpp testing/fault_counters.cpp)
  list(TRANSFORM untraced_platform PREPEND ${PROJECT_SOURCE_DIR}/src/platform/)
  set_source_files_properties(${untraced} ${untraced_platform}
    ${PROJECT_SOURCE_DIR}/src/analysis/field_cursor.cpp
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The arena's paths depend on the order of allocations, not on the input: counted, they would
  # only add noise to what the fuzzer takes for new behaviour.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/src/platform/allocation_arena.cpp
    PROPERTIES COMPILE_OPTIONS "-fno-sanitize=fuzzer-no-link;-Wno-unused-command-line-argument")
endif()

# Every library the shipped plug-in takes whole, so that each export is linked in.
set(ZDA_SHIPPED_LIBRARIES zda_platform_shipped)
foreach(layer IN LISTS ZDA_LAYERS)
  list(APPEND ZDA_SHIPPED_LIBRARIES zda_${layer})
endforeach()

# Linked into the shared plug-in only: the export table and the resources on Windows; elsewhere
# one anchor file, as add_library needs at least one source of its own.
if(WIN32)
  set(ZDA_PLUGIN_EXTRA_SOURCES src/plugin/ZDA_IMG.def src/plugin/ZDA_IMG.rc)
else()
  set(ZDA_PLUGIN_EXTRA_SOURCES src/plugin/module_anchor.c)
endif()
list(TRANSFORM ZDA_PLUGIN_EXTRA_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
