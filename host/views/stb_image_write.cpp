// stb_image_write's implementation, compiled here once and only here, with the warnings that its
// code, not ours, would trip relaxed for this file alone (host/CMakeLists.txt).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
