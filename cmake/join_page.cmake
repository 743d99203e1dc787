# Joins the modules of the page's script into the one script of the page zda-dump --html writes,
# and puts the SHA-256 of its script and style into the page's content security policy, so that
# the browser runs that script and applies that style and no other inline text (the report of
# --check --report is made the same way). Run as
#   cmake -DSOURCE_DIR=host/page -DMODULES=a.js;b.js -DOUTPUT_DIR=out -DHEADER=text -P join_page.cmake
# Writes OUTPUT_DIR/page.js, the modules in the order given inside one function (their names stay
# in it), and OUTPUT_DIR/page.html, SOURCE_DIR/page.html with %SCRIPT_SHA256% and %STYLE_SHA256%
# replaced by the base64 digests of page.js and SOURCE_DIR/page.css. The same modules give the
# same bytes on every build.
if(NOT SOURCE_DIR OR NOT MODULES OR NOT OUTPUT_DIR)
  message(FATAL_ERROR "join_page.cmake needs SOURCE_DIR, MODULES and OUTPUT_DIR")
endif()

# Base64 of the bytes that hex digits spell, as a content security policy writes a digest.
function(hex_to_base64 hex out)
  set(digits "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    math(EXPR left "${length} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    math(EXPR at "${at} + ${left}")
    # The last group of one or two bytes is padded with zero bits and written with '='.
    set(padded "${group}000000")
    string(SUBSTRING "${padded}" 0 6 padded)
    math(EXPR value "0x${padded}")
    math(EXPR shown "(${left} * 4 + 5) / 6")
    set(index 0)
    foreach(shift 18 12 6 0)
      if(index LESS shown)
        math(EXPR digit "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${digits}" ${digit} 1 character)
        string(APPEND text "${character}")
      else()
        string(APPEND text "=")
      endif()
      math(EXPR index "${index} + 1")
    endforeach()
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(digest_of path out)
  file(SHA256 "${path}" hex)
  hex_to_base64("${hex}" base64)
  set(${out} "${base64}" PARENT_SCOPE)
endfunction()

# Only a changed text touches a file, so that an unchanged page does not rebuild zda-dump.
function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

# The script's first line says what it is.
if(NOT HEADER)
  message(FATAL_ERROR "join_page.cmake needs HEADER")
endif()
set(script "// ${HEADER}\n")
string(APPEND script "'use strict';\n\n(function () {\n")
foreach(module IN LISTS MODULES)
  file(READ "${SOURCE_DIR}/${module}" text)
  # Each module is strict on its own (for node); in the page the one directive above holds for all.
  string(REGEX REPLACE "(^|\n)'use strict';\n" "\\1" text "${text}")
  string(APPEND script "\n// ${module}\n${text}")
endforeach()
string(APPEND script "})();\n")
write_if_changed("${OUTPUT_DIR}/page.js" "${script}")

digest_of("${OUTPUT_DIR}/page.js" script_digest)
digest_of("${SOURCE_DIR}/page.css" style_digest)
file(READ "${SOURCE_DIR}/page.html" html)
foreach(name SCRIPT STYLE)
  string(FIND "${html}" "%${name}_SHA256%" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${SOURCE_DIR}/page.html has no %${name}_SHA256%")
  endif()
endforeach()
string(REPLACE "%SCRIPT_SHA256%" "${script_digest}" html "${html}")
string(REPLACE "%STYLE_SHA256%" "${style_digest}" html "${html}")
write_if_changed("${OUTPUT_DIR}/page.html" "${html}")
