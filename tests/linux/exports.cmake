# The symbols that the Linux plug-in makes visible to its host.
find_program(ZDA_BASH bash REQUIRED)
add_test(NAME plugin_so.exports
         COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_exports.sh ${CMAKE_NM}
                 $<TARGET_FILE:ZDA_IMG>)
