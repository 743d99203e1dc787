# What the packages hold and how CPack makes them: a .deb in Debian's layout on Linux, a zip
# per Windows build. scripts/package builds the files named here, then runs cpack.
if(NOT TARGET zda-dump)
  return()
endif()

# Installing builds nothing: scripts/package builds what the packages hold, not the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(package_dir ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${package_dir})

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZDA IMG Authors")
set(CPACK_PACKAGE_CONTACT "ZDA IMG Authors <zda-img@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the structure of TGA and Sun raster image files")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SOURCE_GENERATOR "")
# The JSON Schemas of zda-dump --json and --check --json, for the programs that read them.
install(FILES ${PROJECT_SOURCE_DIR}/schemas/zda-dump.schema.json
              ${PROJECT_SOURCE_DIR}/schemas/zda-dump-check.schema.json
        DESTINATION ${ZDA_INSTALL_SCHEMA_DIR})

if(WIN32)
  # The zip: the plug-in and zda-dump.exe exactly as built and tested, and two texts in CR LF.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(ZDA_WINDOWS_ARCH 32-bit)
    set(windows_suffix win32)
  else()
    set(ZDA_WINDOWS_ARCH 64-bit)
    set(windows_suffix win64)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in ${package_dir}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${package_dir}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES $<TARGET_FILE:ZDA_IMG> ${package_dir}/README.txt ${package_dir}/LICENSE.txt
          DESTINATION .)
  install(PROGRAMS $<TARGET_FILE:zda-dump> DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME zda-img)
  set(CPACK_PACKAGE_FILE_NAME zda-img-${PROJECT_VERSION}-${windows_suffix})
  include(CPack)
  return()
endif()

# The man page, from its scdoc source.
find_program(ZDA_SCDOC scdoc)
find_program(ZDA_GZIP gzip)
if(ZDA_SCDOC AND ZDA_GZIP)
  set(man_page ${package_dir}/zda-dump.1.gz)
  set(man_source ${PROJECT_SOURCE_DIR}/doc/zda-dump.1.scd)
  add_custom_command(OUTPUT ${man_page}
    COMMAND ${ZDA_SCDOC} < ${man_source} > ${package_dir}/zda-dump.1
    COMMAND ${ZDA_GZIP} -9n -c ${package_dir}/zda-dump.1 > ${man_page}
    DEPENDS ${man_source}
    COMMENT "Writing the man page zda-dump.1")
  add_custom_target(zda_man ALL DEPENDS ${man_page})
  install(FILES ${man_page} DESTINATION share/man/man1)
else()
  message(STATUS "scdoc or gzip not found: no man page (apt-get install scdoc)")
endif()

# Documents compressed as Debian wants them, without names or times inside: the Debian changelog,
# and what a user reads on (the README, the guide, the host authors' notes, the changes).
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${package_dir}/changelog @ONLY)
if(ZDA_GZIP)
  set(package_docs ${package_dir}/changelog.gz)
  add_custom_command(OUTPUT ${package_dir}/changelog.gz
    COMMAND ${ZDA_GZIP} -9n -c ${package_dir}/changelog > ${package_dir}/changelog.gz
    DEPENDS ${package_dir}/changelog)
  foreach(document README.md CHANGELOG.md doc/guide.md doc/plugin.md)
    get_filename_component(document_name ${document} NAME)
    add_custom_command(OUTPUT ${package_dir}/${document_name}.gz
      COMMAND ${ZDA_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${document} > ${package_dir}/${document_name}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/${document})
    list(APPEND package_docs ${package_dir}/${document_name}.gz)
  endforeach()
  add_custom_target(zda_package_docs ALL DEPENDS ${package_docs})
  install(FILES ${package_docs} DESTINATION ${ZDA_INSTALL_DOC_DIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${ZDA_INSTALL_DOC_DIR})

install(TARGETS zda-dump RUNTIME DESTINATION ${ZDA_INSTALL_BIN_DIR})
# A plug-in is read, not run: no execute bits.
install(TARGETS ZDA_IMG LIBRARY DESTINATION ${ZDA_INSTALL_PLUGIN_DIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/completions/zda-dump.bash
        DESTINATION share/bash-completion/completions RENAME zda-dump)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_zda-dump DESTINATION share/zsh/vendor-completions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/zda-dump.fish
        DESTINATION share/fish/vendor_completions.d)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zda-dump)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# (CPack puts the summary above it.)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zda-dump loads the image-file analyser plug-in ZDA_IMG.zda, as a binary
editor does, and shows what it finds in Truevision TGA and Sun raster files:
every structure of the file with its offset, size, level and value, the
bytes that no structure covers, and the plug-in's text report. It writes a
tree, JSON documents or the plug-in's raw analysed-data block, and checks
whole folders and file lists in parallel, with a verdict for every file.
.
The package holds the Linux build of the plug-in, in a private folder.")
include(CPack)
