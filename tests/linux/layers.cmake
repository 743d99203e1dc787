# The layers of the plug-in as the linker sees them: what each layer's library leaves undefined
# comes from the layers below it (scripts/check-layer-symbols), in the code that ships and in the
# testing variant alike.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
foreach(prefix zda zda_seamed)
  set(platform zda_platform_shipped)
  if(prefix STREQUAL "zda_seamed")
    set(platform zda_platform_testing)
  endif()
  set(layers platform=$<TARGET_FILE:${platform}>)
  foreach(layer IN LISTS ZDA_LAYERS)
    list(APPEND layers ${layer}=$<TARGET_FILE:${prefix}_${layer}>)
  endforeach()
  add_test(NAME layers.symbols_point_down_${prefix}
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layer-symbols
                   ${CMAKE_NM} ${layers})
endforeach()

# zda-dump's rooms, ranked by their place in ZDA_HOST_ROOMS (cmake/host.cmake); the program's own
# room is its objects, main() among them.
if(TARGET zda_dump_lib)
  set(rooms "")
  set(rank 0)
  foreach(room IN LISTS ZDA_HOST_ROOMS)
    if(TARGET zda_dump_${room})
      list(APPEND rooms ${room}:${rank}=$<TARGET_FILE:zda_dump_${room}>)
    elseif(room STREQUAL "cli")
      list(APPEND rooms "${room}:${rank}=$<JOIN:$<TARGET_OBJECTS:zda-dump>,$<COMMA>>")
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  add_test(NAME layers.host_symbols_point_down
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layer-symbols
                   ${CMAKE_NM} --ranked ${rooms})
  # The positive controls: a system room that calls into the views, and a file of the system room
  # that includes one of the program's own, must each be named.
  add_library(zda_layers_upward STATIC ${CMAKE_CURRENT_LIST_DIR}/layers_upward.cpp)
  target_link_libraries(zda_layers_upward PRIVATE zda_dump_lib zda_warnings)
  add_test(NAME layers.host_symbols_finds_an_upward_call
           COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layer-symbols
                   ${CMAKE_NM} --ranked system:0=$<TARGET_FILE:zda_layers_upward>
                   views:3=$<TARGET_FILE:zda_dump_views>)
  set_tests_properties(layers.host_symbols_finds_an_upward_call PROPERTIES
    PASS_REGULAR_EXPRESSION "layer violation: system uses zda::dump::ProbeName")
  add_test(NAME layers.host_includes_find_an_upward_include
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-layers
                   --as host/system/upward.cpp ${CMAKE_CURRENT_LIST_DIR}/layers_upward.cpp)
  set_tests_properties(layers.host_includes_find_an_upward_include PROPERTIES
    PASS_REGULAR_EXPRESSION
    "layer violation: host/system/upward.cpp: includes \"host/views/tree_view.h\" \\(views is above system\\)")
endif()
