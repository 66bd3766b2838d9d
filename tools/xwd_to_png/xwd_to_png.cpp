// xwd_to_png <in.xwd> <out.png>
//
// Reads an X window dump in ZPixmap form with 16, 24 or 32 bits per pixel and
// true-colour masks (what Xvfb gives for depth 16 and 24 screens) and writes
// it as an RGB PNG. The dump's header is 25 big-endian 32-bit words, followed
// by the window name, the colour map (12 bytes per entry) and the pixels.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include "stb_image_write.h"
#pragma GCC diagnostic pop

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int HEADER_WORDS = 25;
constexpr uint32_t XWD_VERSION = 7;
constexpr uint32_t Z_PIXMAP = 2;
constexpr uint32_t MSB_FIRST = 1;
constexpr int COLOR_ENTRY_BYTES = 12;
// Bounds both sides, so the int casts and the row size of width * 3 (at most 49152) given to the
// PNG writer can't overflow.
constexpr uint32_t MAX_SIDE = 16384;

// Each enumerator is the index of its word in the header, so the order must stay as it is. The
// last five of the 25 words have no name here.
enum Word {
    W_HEADER_SIZE, W_FILE_VERSION, W_PIXMAP_FORMAT, W_PIXMAP_DEPTH, W_PIXMAP_WIDTH, W_PIXMAP_HEIGHT, W_X_OFFSET,
    W_BYTE_ORDER, W_BITMAP_UNIT, W_BITMAP_BIT_ORDER, W_BITMAP_PAD, W_BITS_PER_PIXEL, W_BYTES_PER_LINE, W_VISUAL_CLASS,
    W_RED_MASK, W_GREEN_MASK, W_BLUE_MASK, W_BITS_PER_RGB, W_COLORMAP_ENTRIES, W_NCOLORS,
};

// The casts come before the shifts because a byte promoted to int could be shifted into the sign
// bit.
uint32_t BigEndian32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The mask's value scaled to 0..255.
uint8_t Channel(uint32_t pixel, uint32_t mask)
{
    // A zero mask has no set bit, so the search below would never end.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    // Expects the mask's bits to be contiguous. For mask 0xF800 the shift is 11 and max is 31, so
    // a field of 16 gives 16 * 255 / 31 = 131 and 31 gives 255.
    uint32_t max = mask >> shift;
    return (uint8_t)(((pixel & mask) >> shift) * 255u / max);
}

} // namespace

// Returns 2 for wrong usage, 1 for a failed read, check or write, and 0 once the PNG is written.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: xwd_to_png <in.xwd> <out.png>\n");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "xwd_to_png: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // A read error ends the loop just as the end of the file does; the size checks below catch a
    // dump that was cut short.
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(in);

    if (bytes.size() < HEADER_WORDS * 4) {
        std::fprintf(stderr, "xwd_to_png: file too short\n");
        return 1;
    }
    uint32_t h[HEADER_WORDS];
    for (int i = 0; i < HEADER_WORDS; i++)
        h[i] = BigEndian32(&bytes[i * 4]);
    uint32_t width = h[W_PIXMAP_WIDTH], height = h[W_PIXMAP_HEIGHT], bpp = h[W_BITS_PER_PIXEL];
    if (h[W_FILE_VERSION] != XWD_VERSION || h[W_PIXMAP_FORMAT] != Z_PIXMAP || (bpp != 16 && bpp != 24 && bpp != 32) ||
        width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        std::fprintf(stderr, "xwd_to_png: unsupported dump (version %u, format %u, %u bits)\n", h[W_FILE_VERSION],
                     h[W_PIXMAP_FORMAT], bpp);
        return 1;
    }
    // The header size word already counts the window name, so only the colour map is added. 64-bit
    // sums keep large header values from wrapping past the size check.
    uint64_t pixelsAt = (uint64_t)h[W_HEADER_SIZE] + (uint64_t)h[W_NCOLORS] * COLOR_ENTRY_BYTES;
    uint64_t lineBytes = h[W_BYTES_PER_LINE];
    // Lines may be padded: five 24-bit pixels take 15 bytes but may be stored in 16. Hence rows
    // are stepped by lineBytes, and width only sets the minimum.
    if (lineBytes < (uint64_t)width * (bpp / 8) || pixelsAt + lineBytes * height > bytes.size()) {
        std::fprintf(stderr, "xwd_to_png: pixel data missing\n");
        return 1;
    }
    int pixelBytes = (int)(bpp / 8);
    bool msbFirst = h[W_BYTE_ORDER] == MSB_FIRST;
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* line = &bytes[pixelsAt + lineBytes * y];
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = line + (size_t)x * pixelBytes;
            uint32_t pixel = 0;
            // Takes the most significant byte first in either order. For 16 bits stored low byte
            // first, bytes 00 F8 give 0xF800.
            for (int b = 0; b < pixelBytes; b++)
                pixel |= (uint32_t)(msbFirst ? p[b] : p[pixelBytes - 1 - b]) << (8 * (pixelBytes - 1 - b));
            uint8_t* out = &rgb[((size_t)y * width + x) * 3];
            out[0] = Channel(pixel, h[W_RED_MASK]);
            out[1] = Channel(pixel, h[W_GREEN_MASK]);
            out[2] = Channel(pixel, h[W_BLUE_MASK]);
        }
    }
    if (!stbi_write_png(argv[2], (int)width, (int)height, 3, rgb.data(), (int)width * 3)) {
        std::fprintf(stderr, "xwd_to_png: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
