# The modules of the page's script that need no browser, under node --test, and the page as the
# build joins it. Skipped when node is missing; a failure under CI=true.
if(TARGET zda-dump)
  add_test(NAME page.script_modules
           COMMAND /bin/sh ${PROJECT_SOURCE_DIR}/tests/page/run.sh ${PROJECT_BINARY_DIR}/host/page)
  set_tests_properties(page.script_modules PROPERTIES
    LABELS page
    SKIP_RETURN_CODE 77
    TIMEOUT 60)
endif()
