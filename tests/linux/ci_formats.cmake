# zda-dump --check --format github / gitlab and --junit, read back as the CI systems read them:
# the workflow commands parsed as the GitHub runner parses them, the Code Quality report against
# GitLab's fields (python3-jsonschema), the JUnit report against the JUnit XML schema (xmllint).
if(TARGET zda-dump)
  add_test(NAME ci_formats.read_as_ci_systems_read_them
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_ci_formats.py
                   $<TARGET_FILE:zda-dump> ${CMAKE_CURRENT_LIST_DIR})
  set_tests_properties(ci_formats.read_as_ci_systems_read_them PROPERTIES SKIP_RETURN_CODE 77
                       TIMEOUT 60)
endif()
