# The symbols that the Linux plug-in makes visible to its host, and (outside the sanitizer
# builds, whose runtimes it needs) the libraries it needs: the C library alone.
find_program(ZDA_BASH bash REQUIRED)
set(needed_check)
if(NOT ZDA_SANITIZE)
  set(needed_check ${CMAKE_OBJDUMP})
endif()
add_test(NAME plugin_so.exports
         COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh ${CMAKE_NM}
                 $<TARGET_FILE:ZDA_IMG> ${needed_check})

# No fault counters, seek counters or dialog doubles in the plug-in that ships; the same check
# finds them in the testing variant's platform library, so its names still match the machinery.
add_test(NAME plugin_so.no_test_seams
         COMMAND ${ZDA_BASH} ${PROJECT_SOURCE_DIR}/tests/check_test_seams.sh ${CMAKE_NM}
                 $<TARGET_FILE:ZDA_IMG> absent)
add_test(NAME plugin_so.test_seams_check_finds_them
         COMMAND ${ZDA_BASH} ${PROJECT_SOURCE_DIR}/tests/check_test_seams.sh ${CMAKE_NM}
                 $<TARGET_FILE:zda_platform_testing> present)
