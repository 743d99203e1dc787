# zda-dump --html in headless Chromium: a table of scenarios in one browser session, and
# screenshots in light, dark, Japanese and 800 px wide written to page/ in the build folder.
# Skipped when Chromium, its driver or Selenium is missing; a failure under CI=true.
# The browser needs running once: a build with ZDA_BROWSER_TEST=OFF (32-bit, sanitizers) instead
# proves that its pages are byte for byte the native Linux build's (ZDA_LINUX_BUILD_DIR).
option(ZDA_BROWSER_TEST "Test zda-dump's pages in a browser, not by comparison with the Linux build's"
       ON)
if(TARGET zda-dump AND ZDA_BROWSER_TEST)
  add_test(NAME browser.html_page
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/browser/page_browser_test.py
                   --dump $<TARGET_FILE:zda-dump> --samples ${PROJECT_SOURCE_DIR}/samples
                   --out ${CMAKE_BINARY_DIR}/page)
  # Started first: the longest test, which would otherwise end the run alone.
  set_tests_properties(browser.html_page PROPERTIES
    COST 1000
    LABELS browser
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
  # The report of --check --report over a folder of 20,000 small files, and its CSV (about 20 s).
  add_test(NAME browser.check_report
           COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/tests/browser/report_browser_test.py
                   --dump $<TARGET_FILE:zda-dump> --out ${CMAKE_BINARY_DIR}/report)
  set_tests_properties(browser.check_report PROPERTIES
    COST 900
    LABELS browser
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
elseif(TARGET zda-dump)
  find_program(ZDA_BASH bash REQUIRED)
  add_test(NAME page.matches_the_linux_build
           COMMAND ${ZDA_BASH} ${CMAKE_CURRENT_LIST_DIR}/compare_pages.sh $<TARGET_FILE:zda-dump>
                   ${ZDA_LINUX_BUILD_DIR}/zda-dump ${PROJECT_SOURCE_DIR}/samples
                   ${CMAKE_BINARY_DIR}/page-comparison ${ZDA_CORPUS_DIR})
  set_tests_properties(page.matches_the_linux_build PROPERTIES TIMEOUT 300)
endif()
