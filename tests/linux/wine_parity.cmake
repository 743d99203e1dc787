# The Linux half of the comparison with the Windows plug-in under wine: a tool that writes the
# files and what this build makes of them. The Windows builds run it from this tree
# (ZDA_LINUX_BUILD_DIR) before their wine tests.
add_executable(zda_parity_files
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/parity/write_parity_files.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/windows/parity/analysis_outcome.cpp)
target_include_directories(zda_parity_files PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows)
target_link_libraries(zda_parity_files PRIVATE zda_core zda_test_support zda_warnings)
