# The guide's recipe for checking an archive in shards with GNU parallel merges into one run's
# output (skipped without parallel and jq, a failure under CI=true).
if(TARGET zda-dump)
  find_program(ZDA_BASH bash REQUIRED)
  add_test(NAME check.shards_merge_into_one_run
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_shard_recipe.sh
                   $<TARGET_FILE:zda-dump> ${PROJECT_SOURCE_DIR}/doc/guide.md
                   ${PROJECT_SOURCE_DIR}/samples ${ZDA_CORPUS_DIR})
  set_tests_properties(check.shards_merge_into_one_run PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()
