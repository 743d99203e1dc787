# Checks of the built Windows plug-in, run on the build machine with the cross binutils and
# icoutils: file format, export table, stdcall stack bytes (32-bit only), imports, resources.
find_program(ZDA_BASH bash REQUIRED)
find_program(ZDA_WRESTOOL wrestool REQUIRED)
find_program(ZDA_ICOTOOL icotool REQUIRED)
if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "the DLL checks need the toolchain's objdump")
endif()

set(dll_check_script ${CMAKE_CURRENT_LIST_DIR}/check_dll.sh)
set(dll_check_args $<TARGET_FILE:ZDA_IMG> ${CMAKE_OBJDUMP})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(dll_bits 32)
  set(dll_format PE32 pei-i386)
else()
  set(dll_bits 64)
  set(dll_format PE32+ pei-x86-64)
endif()

function(add_dll_check name)
  add_test(NAME dll${dll_bits}.${name}
           COMMAND ${ZDA_BASH} ${dll_check_script} ${name} ${dll_check_args} ${ARGN})
endfunction()

add_dll_check(format ${dll_format})
add_dll_check(exports)
if(dll_bits EQUAL 32)
  add_dll_check(stack-bytes)
endif()
add_dll_check(imports)
add_dll_check(resources ${ZDA_WRESTOOL} ${ZDA_ICOTOOL}
              ${PROJECT_SOURCE_DIR}/src/plugin/plugin_info.h)

# No fault counters, seek counters or dialog doubles in the DLL that ships.
if(NOT CMAKE_NM)
  message(FATAL_ERROR "the DLL checks need the toolchain's nm")
endif()
add_test(NAME dll${dll_bits}.no_test_seams
         COMMAND ${ZDA_BASH} ${PROJECT_SOURCE_DIR}/tests/check_test_seams.sh ${CMAKE_NM}
                 $<TARGET_FILE:ZDA_IMG> absent)
