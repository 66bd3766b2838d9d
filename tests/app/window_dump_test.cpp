// The window dumps the whole-program tests judge: every layout of a ZPixmap
// dump gives the same colours, the one Xvfb writes (read on its own path)
// as the others.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/x11_driver.h"

namespace {

struct DumpLayout
{
    const char* name;
    uint32_t bitsPerPixel;
    uint32_t byteOrder;  // 0 least significant byte first
    uint32_t red, green, blue;
    uint32_t padding;  // bytes past each line's pixels
};

void Put32(std::string* d, size_t at, uint32_t v)
{
    (*d)[at] = (char)(v >> 24);
    (*d)[at + 1] = (char)(v >> 16);
    (*d)[at + 2] = (char)(v >> 8);
    (*d)[at + 3] = (char)v;
}

int Shift(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// A dump of width x height pixels in the layout, with a colour table of two
// entries between the header and the pixels, as xwd writes one.
std::string Dump(const DumpLayout& l, int width, int height, const std::vector<uint8_t>& rgb)
{
    const uint32_t header = 104, colours = 2, bytes = l.bitsPerPixel / 8;
    const uint32_t line = width * bytes + l.padding;
    const size_t pixels = header + colours * 12;
    std::string d(pixels + (size_t)line * height, '\x5a');
    Put32(&d, 0, header);
    Put32(&d, 8, 2);
    Put32(&d, 16, (uint32_t)width);
    Put32(&d, 20, (uint32_t)height);
    Put32(&d, 28, l.byteOrder);
    Put32(&d, 44, l.bitsPerPixel);
    Put32(&d, 48, line);
    Put32(&d, 56, l.red);
    Put32(&d, 60, l.green);
    Put32(&d, 64, l.blue);
    Put32(&d, 76, colours);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t* c = &rgb[((size_t)y * width + x) * 3];
            const uint32_t v = (uint32_t)c[0] << Shift(l.red) | (uint32_t)c[1] << Shift(l.green) |
                               (uint32_t)c[2] << Shift(l.blue);
            const size_t at = pixels + (size_t)y * line + (size_t)x * bytes;
            for (uint32_t b = 0; b < bytes; b++)
                d[at + b] = (char)(l.byteOrder == 0 ? v >> (8 * b) : v >> (8 * (bytes - 1 - b)));
        }
    return d;
}

TEST(WindowDumpTest, EveryLayoutGivesTheSameColours)
{
    const DumpLayout layouts[] = {
        {"Xvfb's: 32 bits, least significant byte first", 32, 0, 0xff0000u, 0xff00u, 0xffu, 0},
        {"32 bits, least significant byte first, lines padded", 32, 0, 0xff0000u, 0xff00u, 0xffu, 8},
        {"32 bits, most significant byte first", 32, 1, 0xff0000u, 0xff00u, 0xffu, 0},
        {"32 bits, blue high", 32, 0, 0xffu, 0xff00u, 0xff0000u, 0},
        {"24 bits, most significant byte first", 24, 1, 0xff0000u, 0xff00u, 0xffu, 3},
        {"24 bits, least significant byte first", 24, 0, 0xff0000u, 0xff00u, 0xffu, 0},
    };
    const int width = 5, height = 3;
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height * 3; i++)
        rgb.push_back((uint8_t)(i * 37 + 11));
    for (const DumpLayout& l : layouts) {
        WindowShot shot;
        ASSERT_TRUE(DecodeXwd(Dump(l, width, height, rgb), &shot)) << l.name;
        EXPECT_EQ(shot.width, width) << l.name;
        EXPECT_EQ(shot.height, height) << l.name;
        EXPECT_EQ(shot.rgb, rgb) << l.name;
    }
}

TEST(WindowDumpTest, ADumpCutShortIsRefused)
{
    const DumpLayout xvfb = {"Xvfb's", 32, 0, 0xff0000u, 0xff00u, 0xffu, 0};
    const std::string whole = Dump(xvfb, 4, 4, std::vector<uint8_t>(4 * 4 * 3, 200));
    WindowShot shot;
    EXPECT_TRUE(DecodeXwd(whole, &shot));
    EXPECT_FALSE(DecodeXwd(whole.substr(0, whole.size() - 1), &shot));
    EXPECT_FALSE(DecodeXwd(whole.substr(0, 99), &shot));
}

}  // namespace
