# The texts a user reads say what the program does.
if(TARGET zda-dump)
  find_program(ZDA_BASH bash REQUIRED)
  add_test(NAME documents.give_the_plugin_order_of_the_program
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_plugin_order.sh
                   $<TARGET_FILE:zda-dump> ${PROJECT_SOURCE_DIR})
endif()
