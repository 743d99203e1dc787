# Collects the plug-in sources by subsystem folder. Files ending in _posix.cpp are the Linux
# stand-ins for Windows services; files ending in _windows.cpp exist only in the Windows builds.
set(ZDA_SUBSYSTEMS platform stream analysis tga sunraster plugin)
set(ZDA_CORE_SOURCES)
foreach(subsystem IN LISTS ZDA_SUBSYSTEMS)
  file(GLOB subsystem_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/${subsystem}/*.cpp)
  list(APPEND ZDA_CORE_SOURCES ${subsystem_sources})
endforeach()
if(WIN32)
  list(FILTER ZDA_CORE_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
else()
  list(FILTER ZDA_CORE_SOURCES EXCLUDE REGEX "_windows\\.cpp$")
endif()

# Linked into the shared plug-in only: the export table and the resources on Windows.
set(ZDA_PLUGIN_EXTRA_SOURCES)
if(WIN32)
  file(GLOB plugin_windows_extras CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/plugin/*.def
       ${CMAKE_CURRENT_SOURCE_DIR}/src/plugin/*.rc)
  list(APPEND ZDA_PLUGIN_EXTRA_SOURCES ${plugin_windows_extras})
endif()
if(NOT ZDA_PLUGIN_EXTRA_SOURCES)
  # add_library needs at least one source of its own.
  list(APPEND ZDA_PLUGIN_EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/plugin/module_anchor.c)
endif()
