# zda-dump.exe runs from wherever it is copied: the C++ runtime is linked in, so it imports only
# DLLs that every Windows has (the mingw runtime DLLs are all named lib*).
if(TARGET zda-dump AND CMAKE_OBJDUMP)
  add_test(NAME zda_dump.imports_system_dlls_only COMMAND ${CMAKE_OBJDUMP} -p $<TARGET_FILE:zda-dump>)
  set_tests_properties(zda_dump.imports_system_dlls_only PROPERTIES
    PASS_REGULAR_EXPRESSION "DLL Name: KERNEL32.dll"
    FAIL_REGULAR_EXPRESSION "DLL Name: lib")
endif()
