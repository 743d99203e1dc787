# One warnings target linked into every target of the project.
add_library(zda_warnings INTERFACE)
target_compile_options(zda_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Werror>)
