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
