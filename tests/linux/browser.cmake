# zda-dump --html in headless Chromium: a table of scenarios in one browser session, and
# screenshots in light, dark, Japanese and 800 px wide written to page/ in the build folder.
# Skipped when Chromium, its driver or Selenium is missing; a failure under CI=true.
if(TARGET zda-dump)
  add_test(NAME browser.html_page
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/browser/page_browser_test.py
                   --dump $<TARGET_FILE:zda-dump> --samples ${PROJECT_SOURCE_DIR}/samples
                   --out ${CMAKE_BINARY_DIR}/page)
  set_tests_properties(browser.html_page PROPERTIES
    LABELS browser
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
endif()
