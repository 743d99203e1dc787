# The fuzz builds' file layer, proven equal to the disk's: the plug-in code built a second time
# with crt_file_memory.cpp, in a test binary that also loads the shipped plug-in.
if(TARGET zda_dump_lib)
  add_library(zda_core_memory STATIC ${ZDA_CORE_MEMORY_SOURCES})
  target_include_directories(zda_core_memory PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zda_core_memory PUBLIC zda_record_format zda_warnings
    PRIVATE zda_plugin_warnings)
  target_compile_options(zda_core_memory PRIVATE -fno-exceptions -fno-rtti)

  add_executable(zda_memory_file_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/memory_files/memory_file_layer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/sample_files.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/sun_raster_builder.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/temp_files.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/tga_builder.cpp)
  target_include_directories(zda_memory_file_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(zda_memory_file_tests PRIVATE
    zda_core_memory zda_dump_lib GTest::gtest GTest::gtest_main zda_warnings)
  target_compile_definitions(zda_memory_file_tests PRIVATE ZDA_PLUGIN_FILE="$<TARGET_FILE:ZDA_IMG>")
  add_dependencies(zda_memory_file_tests ZDA_IMG)
  gtest_discover_tests(zda_memory_file_tests DISCOVERY_TIMEOUT 60)
endif()
