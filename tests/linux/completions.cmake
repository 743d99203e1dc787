# The shell completions keep up with zda-dump's options.
if(TARGET zda-dump)
  find_program(ZDA_BASH bash REQUIRED)
  add_test(NAME completions.offer_the_options_of_help
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_completions.sh $<TARGET_FILE:zda-dump>
                   ${PROJECT_SOURCE_DIR}/completions)
endif()
