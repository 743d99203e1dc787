# scripts/run-main passes every option on to zda-dump and still runs it on the samples when no file
# is given. The script builds the linux preset's tree, so the test belongs to that tree alone.
if(TARGET zda-dump AND CMAKE_BINARY_DIR STREQUAL "${PROJECT_SOURCE_DIR}/build/linux")
  find_program(ZDA_BASH bash REQUIRED)
  add_test(NAME run_main.passes_options_on
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_run_main.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/run-main)
  # The script's build of the tree must not meet another one.
  set_tests_properties(run_main.passes_options_on PROPERTIES RUN_SERIAL ON TIMEOUT 300)
endif()
