# The 64-bit plug-in driven by a real Windows host under wine64: the interface, analyses compared
# byte for byte with the Linux build, and the version dialog on an X server. wine64 cannot run
# the 32-bit DLL, which is built from the same code; these tests belong to the 64-bit build.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  return()
endif()

find_program(ZDA_BASH bash REQUIRED)

# The test host, self-contained so that wine needs no MinGW runtime DLLs.
file(GLOB wine_host_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/host/*.cpp)
add_executable(zda_wine_host ${wine_host_sources}
                             ${CMAKE_CURRENT_LIST_DIR}/parity/analysis_outcome.cpp)
target_include_directories(zda_wine_host PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(zda_wine_host PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(zda_wine_host PRIVATE zda_warnings user32)
target_link_options(zda_wine_host PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(zda_wine_host ZDA_IMG)

# The Linux side of the comparison, built natively from the same tree: the tool that writes the
# files and the Linux build's account of them (tests/linux/wine_parity.cmake).
include(ExternalProject)
set(wine_native_dir ${CMAKE_CURRENT_BINARY_DIR}/native)
set(wine_native_targets zda_parity_files)
if(TARGET zda-dump)
  # The Linux zda-dump with the Linux plug-in beside it, where it looks by default.
  list(APPEND wine_native_targets zda-dump ZDA_IMG)
endif()
ExternalProject_Add(zda_native
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${wine_native_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZDA_BUILD_BENCH=OFF -DZDA_BUILD_FUZZ=OFF
  BUILD_COMMAND $(MAKE) ${wine_native_targets}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

set(wine_work_dir ${CMAKE_BINARY_DIR}/wine)
set(wine_environment
  ZDA_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
  ZDA_WINE_DIR=${wine_work_dir}
  ZDA_WINE_LOCALE_DIR=${CMAKE_BINARY_DIR}/wine-locale
  ZDA_WINE_PLUGIN=$<TARGET_FILE:ZDA_IMG>
  ZDA_WINE_HOST=$<TARGET_FILE:zda_wine_host>
  ZDA_SCREENSHOT=${CMAKE_BINARY_DIR}/dialog.png)

add_test(NAME wine64.files COMMAND ${wine_native_dir}/tests/zda_parity_files ${wine_work_dir})
set_tests_properties(wine64.files PROPERTIES FIXTURES_SETUP wine_files TIMEOUT 60)

function(add_wine_test name)
  add_test(NAME wine64.${name}
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/wine/run_wine.sh ${name})
  set_tests_properties(wine64.${name} PROPERTIES
    ENVIRONMENT "${wine_environment}"
    FIXTURES_REQUIRED wine_files
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    RESOURCE_LOCK wineprefix)
endfunction()

add_wine_test(interface)
add_wine_test(analysis-parity)
add_wine_test(dialog)
if(TARGET zda-dump)
  add_wine_test(zda-dump-parity)
  set_property(TEST wine64.zda-dump-parity APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>
    ZDA_DUMP_LINUX=${wine_native_dir}/zda-dump)
  add_wine_test(zda-dump-names)
  set_property(TEST wine64.zda-dump-names APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>)
  add_wine_test(zda-dump-arguments)
  set_property(TEST wine64.zda-dump-arguments APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>)
  # A plug-in that crashes or hangs on the files named so, for --check's workers; tests only.
  add_library(zda_fault_plugin SHARED ${PROJECT_SOURCE_DIR}/tests/support/fault_plugin.cpp)
  set_target_properties(zda_fault_plugin PROPERTIES PREFIX "" SUFFIX ".zda")
  target_link_libraries(zda_fault_plugin PRIVATE zda_warnings)
  target_link_options(zda_fault_plugin PRIVATE -static -static-libgcc -static-libstdc++)
  add_wine_test(zda-dump-check)
  set_property(TEST wine64.zda-dump-check APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>
    ZDA_DUMP_LINUX=${wine_native_dir}/zda-dump
    ZDA_FAULT_PLUGIN_WINDOWS=$<TARGET_FILE:zda_fault_plugin>)
endif()
