// Decoders of the drawing layer fed arbitrary bytes: the picture loader's own
// checks and conversions (PNG into the 4096x4096 scratch, with the chunk-list
// check before stb_image) and the font CSV reader. Inputs are given a PNG
// signature so the fuzzer spends its time inside the PNG path; inputs that
// begin like a JPEG are passed as they are, since a JPEG must be refused
// (the JPEG decoder is not built in). fuzz/corpus/image holds small pictures
// of each PNG kind, without their signature, to start from.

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
    const bool jpegStart = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const size_t prefix = jpegStart ? 0 : sizeof(PNG_SIGNATURE);
    std::vector<uint8_t> png(prefix + size);
    std::memcpy(png.data(), PNG_SIGNATURE, prefix);
    if (size)
        std::memcpy(png.data() + prefix, data, size);
    const int decoded = ZDLoadImageFromMemory(png.data(), (int)png.size());
    if (jpegStart && decoded)
        __builtin_trap();
    if (decoded) {
        // A decoded picture always fits the scratch it was written to.
        if (pixelScratch.width < 1 || pixelScratch.width > IMAGE_MAX_SIZE || pixelScratch.height < 1 ||
            pixelScratch.height > IMAGE_MAX_SIZE)
            __builtin_trap();
    }
    static FontRecord font;
    ZDBuildFontTables(&font, (const char*)data, (int)size, (int)(size & 3));
    return 0;
}
