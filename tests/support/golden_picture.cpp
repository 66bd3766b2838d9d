/*
 * Loads, saves and compares RGB pictures and turns the comparison into a test result.
 * ExpectGoldenPicture either stores the run's picture as the golden one or loads the stored one
 * and asks PicturesMatch. That function compares the sizes first, because ComparePictures walks
 * both byte arrays in step and stops at the end of the shorter one.
 */
#include "support/golden_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "stb_image.h"

std::string TestSourceDataFolder()
{
    const char* dir = std::getenv("VELMORA_TEST_DATA");
    if (dir && *dir)
        return dir;
    // Cuts the compiled-in source path before "/support/": "/x/tests/support/golden_picture.cpp"
    // gives "/x/tests/data".
    std::string here = __FILE__;
    std::string::size_type slash = here.rfind("/support/");
    return (slash == std::string::npos ? std::string("tests") : here.substr(0, slash)) + "/data";
}

Picture LoadPicture(const std::string& path)
{
    Picture p;
    int comps = 0;
    // The last argument makes stb deliver three channels whatever the file holds, which the size
    // computed below relies on.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &comps, 3);
    if (data == nullptr)
        return Picture{};
    p.rgb.assign(data, data + (size_t)p.width * p.height * 3);
    stbi_image_free(data);
    return p;
}

bool SavePicture(const std::string& path, const Picture& p)
{
    return stbi_write_png(path.c_str(), p.width, p.height, 3, p.rgb.data(), p.width * 3) != 0;
}

PictureComparison ComparePictures(const Picture& a, const Picture& b)
{
    PictureComparison c;
    for (size_t p = 0; p + 2 < a.rgb.size() && p + 2 < b.rgb.size(); p += 3) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, std::abs((int)a.rgb[p + k] - (int)b.rgb[p + k]));
        c.worst = std::max(c.worst, d);
        // A pixel counts once, by its worst channel: a difference of 12 still passes, 13 is off.
        c.off += d > GOLDEN_CHANNEL_TOLERANCE;
    }
    return c;
}

bool PicturesMatch(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
        return false;
    // The limit is rounded down: 1024 x 576 pixels allow 5898 off, and a picture under 100 pixels
    // allows none.
    return ComparePictures(a, b).off <= (int)(GOLDEN_OFF_FRACTION * a.width * a.height);
}

void ExpectGoldenPicture(const Picture& actual, const std::string& golden, const std::string& actualPath)
{
    const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(SavePicture(golden, actual)) << golden;
        GTEST_SKIP() << "golden picture written to " << golden;
    }
    const Picture expected = LoadPicture(golden);
    ASSERT_FALSE(expected.rgb.empty()) << "missing " << golden << " (VELMORA_UPDATE_GOLDEN=1 writes it)";
    if (!PicturesMatch(actual, expected)) {
        SavePicture(actualPath, actual);
        const PictureComparison c =
            actual.rgb.size() == expected.rgb.size() ? ComparePictures(actual, expected) : PictureComparison{};
        ADD_FAILURE() << "the picture differs from " << golden << ": " << c.off << " pixels off, worst channel "
                      << c.worst << "; actual picture in " << actualPath;
    }
}
