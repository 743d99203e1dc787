#include <gtest/gtest.h>

#include "host/picture/picture_decoder.h"
#include "picture_files.h"
