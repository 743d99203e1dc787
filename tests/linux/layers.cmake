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
