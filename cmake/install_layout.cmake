# Where the packages put each file, relative to the installation prefix (/usr in the .deb):
# Debian's layout on Linux, with the plug-in in a private folder of the multiarch library folder;
# one flat folder in the Windows zips (the JSON Schemas in a folder of their own). zda-dump finds an installed plug-in by the path from its
# own folder to the plug-in's, so an unpacked tree works wherever it lies.
if(WIN32)
  set(ZDA_INSTALL_BIN_DIR .)
  set(ZDA_INSTALL_PLUGIN_DIR .)
  set(ZDA_INSTALL_SCHEMA_DIR schemas)
  set(ZDA_PLUGIN_INSTALLED_DIR "")
else()
  set(ZDA_MULTIARCH "${CMAKE_LIBRARY_ARCHITECTURE}")
  if(NOT ZDA_MULTIARCH)
    find_program(ZDA_DPKG_ARCHITECTURE dpkg-architecture)
    if(ZDA_DPKG_ARCHITECTURE)
      execute_process(COMMAND ${ZDA_DPKG_ARCHITECTURE} -qDEB_HOST_MULTIARCH
                      OUTPUT_VARIABLE ZDA_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  endif()
  set(ZDA_INSTALL_BIN_DIR bin)
  if(ZDA_MULTIARCH)
    set(ZDA_INSTALL_PLUGIN_DIR lib/${ZDA_MULTIARCH}/zda-img)
  else()
    set(ZDA_INSTALL_PLUGIN_DIR lib/zda-img)
  endif()
  set(ZDA_PLUGIN_INSTALLED_DIR ../${ZDA_INSTALL_PLUGIN_DIR})
  set(ZDA_INSTALL_SCHEMA_DIR share/zda-dump)
endif()
set(ZDA_INSTALL_DOC_DIR share/doc/zda-dump)
