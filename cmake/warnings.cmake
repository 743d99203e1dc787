# One warning set for all our code: the plug-in's layers, the plug-in, zda-dump, the tests and
# their support library, the fuzz targets and the benchmarks. It is linked PRIVATE into every
# target whose own code it covers, so that no target hands its warnings on to the targets that
# use it; third-party headers (GoogleTest, Google Benchmark, CLI11, nlohmann/json) come in as
# system headers, so that their warnings do not count.
#
# Readers of 32-bit offsets and counts must never narrow or change sign silently, so every such
# conversion is a visible cast that says why; where the types were wrong, the types change.
add_library(zda_warnings INTERFACE)
target_compile_options(zda_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
                              -Wshadow -Werror>
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
