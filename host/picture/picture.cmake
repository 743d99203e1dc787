# zda-dump's picture decoder: RGBA rows from a TGA or Sun raster file's image data, with the bytes
# behind every pixel. A library of its own, which knows nothing of the views; the two format
# headers of the plug-in give it the formats' constants. Included by the host's CMake file.
set(picture_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(zda_dump_picture STATIC ${picture_dir}/byte_source.cpp ${picture_dir}/picture_header.cpp
                                    ${picture_dir}/picture_decoder.cpp)
target_include_directories(zda_dump_picture PUBLIC ${PROJECT_SOURCE_DIR}
                                            PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zda_dump_picture PRIVATE zda_warnings)

