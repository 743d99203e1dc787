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

# The file calls over a file held in memory (crt_file_memory.cpp) replace the C runtime's in the
# fuzz builds only, so that the analysis target touches no disk; ZDA_CORE_MEMORY_SOURCES is that
# set, for the test that proves both give the same analyses.
option(ZDA_MEMORY_FILES "Serve the analysed file from memory (fuzz builds)" OFF)
set(ZDA_MEMORY_FILE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/crt_file_memory.cpp)
list(REMOVE_ITEM ZDA_CORE_SOURCES ${ZDA_MEMORY_FILE_SOURCE})
set(ZDA_CORE_MEMORY_SOURCES ${ZDA_CORE_SOURCES})
list(FILTER ZDA_CORE_MEMORY_SOURCES EXCLUDE REGEX "/crt_file_(posix|windows)\\.cpp$")
list(APPEND ZDA_CORE_MEMORY_SOURCES ${ZDA_MEMORY_FILE_SOURCE})
if(ZDA_MEMORY_FILES)
  set(ZDA_CORE_SOURCES ${ZDA_CORE_MEMORY_SOURCES})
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
