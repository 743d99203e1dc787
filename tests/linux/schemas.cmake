# The JSON Schemas of schemas/, which the packages ship, hold for real output of --json and
# --check --json (Debian's python3-jsonschema; skipped without it, a failure under CI=true).
if(TARGET zda-dump AND TARGET zda_fault_plugin)
  add_test(NAME schemas.match_the_json_output
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_schemas.py
                   $<TARGET_FILE:zda-dump> ${PROJECT_SOURCE_DIR}/schemas
                   $<TARGET_FILE:zda_parity_files> ${PROJECT_SOURCE_DIR}/samples
                   ${ZDA_CORPUS_DIR} $<TARGET_FILE:zda_fault_plugin> $<TARGET_FILE:ZDA_IMG>)
  set_tests_properties(schemas.match_the_json_output PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
