# The rules of severity fail hold to what Pillow and ImageMagick do with their fixtures (Debian's
# python3-pil and imagemagick; skipped without them, a failure under CI=true).
if(TARGET zda-dump)
  add_test(NAME readers.refuse_what_fails
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_readers_refuse.py
                   $<TARGET_FILE:zda-dump> $<TARGET_FILE:ZDA_IMG>)
  set_tests_properties(readers.refuse_what_fails PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()
