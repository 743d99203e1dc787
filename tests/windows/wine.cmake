# The plug-in driven by a real Windows host under wine: the interface, analyses compared byte for
# byte with the Linux build, and the version dialog on an X server. The 64-bit build runs under
# wine64; the 32-bit one, the DLL that binary editors load, under 32-bit wine in a prefix of its
# own (scripts/setup-i386 makes that wine start on this machine), where the test host also
# measures how each export leaves the stack.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(wine_bits 64)
else()
  set(wine_bits 32)
endif()

find_program(ZDA_BASH bash REQUIRED)

# The test host, self-contained so that wine needs no MinGW runtime DLLs.
set(wine_host_sources
  ${CMAKE_CURRENT_LIST_DIR}/host/dialog_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/host_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/interface_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/plugin_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/write_outcomes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/host/zda_wine_host.cpp)
if(wine_bits EQUAL 32)
  # The stack measurement: a call made in assembly, as only it sees the stack pointer.
  enable_language(ASM)
  list(APPEND wine_host_sources
    ${CMAKE_CURRENT_LIST_DIR}/host/i386/call_measuring_stack.S
    ${CMAKE_CURRENT_LIST_DIR}/host/i386/stack_checks.cpp)
endif()
add_executable(zda_wine_host ${wine_host_sources}
                             ${CMAKE_CURRENT_LIST_DIR}/parity/analysis_outcome.cpp)
target_include_directories(zda_wine_host PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(zda_wine_host PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(zda_wine_host PRIVATE zda_warnings user32)
target_link_options(zda_wine_host PRIVATE -static -static-libgcc -static-libstdc++)
add_dependencies(zda_wine_host ZDA_IMG)

# The Linux side of the comparison: the tool that writes the files and the Linux build's account
# of them (tests/linux/wine_parity.cmake), and its zda-dump with the plug-in beside it, from the
# native Linux build (ZDA_LINUX_BUILD_DIR), which scripts/run-tests builds first.
set(wine_native_dir ${ZDA_LINUX_BUILD_DIR})
add_test(NAME wine${wine_bits}.linux_build
         COMMAND ${ZDA_BASH} -c [[for f; do [ -x "$f" ] || { echo "no $f: build preset linux"; exit 1; }; done]]
                 check ${wine_native_dir}/tests/zda_parity_files ${wine_native_dir}/zda-dump)
set_tests_properties(wine${wine_bits}.linux_build PROPERTIES FIXTURES_SETUP wine_linux_build)

set(wine_work_dir ${CMAKE_BINARY_DIR}/wine)
set(wine_environment
  ZDA_WINE_ARCH=win${wine_bits}
  ZDA_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix
  ZDA_WINE_DIR=${wine_work_dir}
  ZDA_WINE_LOCALE_DIR=${CMAKE_BINARY_DIR}/wine-locale
  ZDA_WINE_PLUGIN=$<TARGET_FILE:ZDA_IMG>
  ZDA_WINE_HOST=$<TARGET_FILE:zda_wine_host>
  ZDA_SCREENSHOT=${CMAKE_BINARY_DIR}/dialog.png)

# The generated files, with copies of the samples and, where it exists, of the corpus of real
# files; among the generated ones, sparse files past 2 GiB and up to 4 GiB less one byte.
add_test(NAME wine${wine_bits}.files
         COMMAND ${wine_native_dir}/tests/zda_parity_files ${wine_work_dir}
                 samples=${PROJECT_SOURCE_DIR}/samples corpus=${ZDA_CORPUS_DIR})
set_tests_properties(wine${wine_bits}.files PROPERTIES
  FIXTURES_SETUP wine_files FIXTURES_REQUIRED wine_linux_build TIMEOUT 60)

function(add_wine_test name)
  add_test(NAME wine${wine_bits}.${name}
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/wine/run_wine.sh ${name})
  set_tests_properties(wine${wine_bits}.${name} PROPERTIES
    ENVIRONMENT "${wine_environment}"
    FIXTURES_REQUIRED wine_files
    SKIP_RETURN_CODE 77
    TIMEOUT 300
    RESOURCE_LOCK wineprefix)
endfunction()

add_wine_test(interface)
add_wine_test(analysis-parity)
add_wine_test(dialog)
if(wine_bits EQUAL 32)
  add_wine_test(stack-cleanup)
endif()
if(TARGET zda-dump)
  add_wine_test(zda-dump-parity)
  set_property(TEST wine${wine_bits}.zda-dump-parity APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>
    ZDA_DUMP_LINUX=${wine_native_dir}/zda-dump)
  add_wine_test(zda-dump-names)
  set_property(TEST wine${wine_bits}.zda-dump-names APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>)
  add_wine_test(zda-dump-arguments)
  set_property(TEST wine${wine_bits}.zda-dump-arguments APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>)
endif()
if(TARGET zda-dump AND wine_bits EQUAL 64)
  # --check's worker processes under wine, once: the 32-bit build's wine runs them the same
  # way, only through the emulator here. A plug-in that crashes or hangs on the files named so;
  # tests only.
  add_library(zda_fault_plugin SHARED ${PROJECT_SOURCE_DIR}/tests/support/fault_plugin.cpp)
  set_target_properties(zda_fault_plugin PROPERTIES PREFIX "" SUFFIX ".zda")
  target_link_libraries(zda_fault_plugin PRIVATE zda_warnings)
  target_link_options(zda_fault_plugin PRIVATE -static -static-libgcc -static-libstdc++)
  add_wine_test(zda-dump-check)
  set_property(TEST wine64.zda-dump-check APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>
    ZDA_DUMP_LINUX=${wine_native_dir}/zda-dump
    ZDA_FAULT_PLUGIN_WINDOWS=$<TARGET_FILE:zda_fault_plugin>)
  # zda-dump.exe ended hard while its workers hang in that plug-in, by a Windows program that
  # then looks for the workers left.
  add_executable(zda_wine_processes ${CMAKE_CURRENT_LIST_DIR}/processes/zda_wine_processes.cpp)
  target_compile_definitions(zda_wine_processes PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
  target_link_libraries(zda_wine_processes PRIVATE zda_warnings)
  target_link_options(zda_wine_processes PRIVATE -static -static-libgcc -static-libstdc++)
  add_wine_test(zda-dump-workers)
  set_property(TEST wine64.zda-dump-workers APPEND PROPERTY ENVIRONMENT
    ZDA_DUMP_WINDOWS=$<TARGET_FILE:zda-dump>
    ZDA_FAULT_PLUGIN_WINDOWS=$<TARGET_FILE:zda_fault_plugin>
    ZDA_WINE_PROCESSES=$<TARGET_FILE:zda_wine_processes>)
endif()
