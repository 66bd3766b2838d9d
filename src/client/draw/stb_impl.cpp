// The one definition of the stb decoders in the program. Every other file
// includes "stb_image.h" / "stb_truetype.h" without the implementation macro.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif

// Only PNG is decoded: every picture of the game is a PNG, and the JPEG
// decoder of the system's stb_image (2.27) writes past its Huffman tables on
// a crafted file whose table counts sum above 256 (found by fuzzing within
// seconds). Leaving it out means a JPEG, under any name, is refused.
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
