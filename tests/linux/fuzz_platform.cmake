# The fuzz builds' platform layer (files served from memory, the allocation arena), proven not to
# change an analysis: the plug-in code built a second time with that layer, in a test binary
# that also loads the shipped plug-in, and the arena's own promises.
if(TARGET zda_dump_lib)
  add_executable(zda_fuzz_platform_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_platform/allocation_arena_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_platform/memory_file_layer_test.cpp)
  target_link_libraries(zda_fuzz_platform_tests PRIVATE
    zda_dump_lib zda_core_fuzz zda_test_support GTest::gtest GTest::gtest_main zda_warnings)
  target_compile_definitions(zda_fuzz_platform_tests PRIVATE
    ZDA_PLUGIN_FILE="$<TARGET_FILE:ZDA_IMG>")
  add_dependencies(zda_fuzz_platform_tests ZDA_IMG)
  zda_add_gtests(zda_fuzz_platform_tests)
endif()
