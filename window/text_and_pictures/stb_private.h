// Debian's stb libraries (libstb-dev), compiled into the one file that
// includes this header, their functions private to it: stb_truetype when that
// file defines KORVEL_STB_TRUETYPE first, stb_image for PNG alone from memory
// when it defines KORVEL_STB_PNG. Their code draws warnings that this
// project's flags turn on.
#pragma once

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif

#ifdef KORVEL_STB_TRUETYPE
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include "stb_truetype.h"
#endif

#ifdef KORVEL_STB_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include "stb_image.h"
#endif

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
