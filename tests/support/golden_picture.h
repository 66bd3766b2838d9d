#pragma once

// Pictures compared with a stored golden picture under tests/data: loading
// and saving them as PNG, the per-pixel comparison within a tolerance, and
// the whole check (VELMORA_UPDATE_GOLDEN=1 writes the golden picture again
// from the run; on a mismatch the actual picture is written for inspection).

#include <cstdint>
#include <string>
#include <vector>

// tests/data of the source tree: VELMORA_TEST_DATA from the test
// environment, else found beside the test sources.
std::string TestSourceDataFolder();

// RGB, rows from the top, as the picture files store them.
struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Empty when the file cannot be read.
Picture LoadPicture(const std::string& path);
bool SavePicture(const std::string& path, const Picture& picture);

// A pixel is off when one channel differs by more than this; a picture
// matches while at most GOLDEN_OFF_FRACTION of its pixels are off.
constexpr int GOLDEN_CHANNEL_TOLERANCE = 12;
constexpr double GOLDEN_OFF_FRACTION = 0.01;

struct PictureComparison
{
    int off = 0;    // pixels with a channel beyond the tolerance
    int worst = 0;  // largest channel difference
};

// a and b of one size.
PictureComparison ComparePictures(const Picture& a, const Picture& b);

// 1 when both have one size and at most GOLDEN_OFF_FRACTION of the pixels
// are off.
bool PicturesMatch(const Picture& a, const Picture& b);

// The golden check of a test: with VELMORA_UPDATE_GOLDEN=1 writes actual as
// the golden picture and skips the test; else fails when the golden picture
// is missing or does not match, writing actual to actualPath.
void ExpectGoldenPicture(const Picture& actual, const std::string& golden, const std::string& actualPath);
