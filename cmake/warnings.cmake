# Warning sets, each linked PRIVATE into the targets whose own code it covers, so that no target
# hands its warnings on to the targets that use it.
add_library(zda_warnings INTERFACE)
target_compile_options(zda_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Werror>)

# The plug-in's own code on top: a reader of 32-bit offsets must never narrow or change sign
# silently, so every such conversion is a visible cast that says why.
add_library(zda_plugin_warnings INTERFACE)
target_link_libraries(zda_plugin_warnings INTERFACE zda_warnings)
target_compile_options(zda_plugin_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wconversion -Wsign-conversion -Wshadow>
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
