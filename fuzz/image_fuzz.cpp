// Decoders of the drawing layer fed arbitrary bytes: the picture loader's own
// checks and conversions (PNG into the 4096x4096 scratch) and the font CSV
// reader. Pictures are local game data, read with stb_image; the inputs are
// given a PNG signature so the fuzzer spends its time on our side of the
// loader (size refusal, channel expansion) rather than inside stb's JPEG
// decoder, which is a third-party library with its own fuzzing.

#include "draw/font.h"
#include "draw/texture.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    static const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(sizeof(PNG_SIGNATURE) + size);
    std::memcpy(png.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE));
    if (size)
        std::memcpy(png.data() + sizeof(PNG_SIGNATURE), data, size);
    if (ZDLoadImageFromMemory(png.data(), (int)png.size())) {
        // A decoded picture always fits the scratch it was written to.
        if (pixelScratch.width < 1 || pixelScratch.width > IMAGE_MAX_SIZE || pixelScratch.height < 1 ||
            pixelScratch.height > IMAGE_MAX_SIZE)
            __builtin_trap();
    }
    static FontRecord font;
    ZDBuildFontTables(&font, (const char*)data, (int)size, (int)(size & 3));
    return 0;
}
