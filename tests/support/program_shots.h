// What the whole-program tests share to read a program copy's window dumps
// and logs: the test binary's own folder (the program and tools are built
// beside it), counts of a line in a log, and pixel tests over a rectangle of
// the 1024 x 576 virtual screen as a small window shows it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/x11_driver.h"

// The folder of the running test binary ("." when unknown).
inline std::string TestBinaryDir()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    const std::string s(path);
    return s.substr(0, s.rfind('/'));
}

// How many times a text stands in a log (overlapping places counted).
inline int CountInText(const std::string& hay, const std::string& needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

// The whole-program tests' window: 320 x 180 pixels show the virtual screen.
constexpr float SMALL_WINDOW_PIXELS_PER_UNIT = 320.0f / 1024.0f;
// The menus' background colour, red, green, blue.
constexpr uint8_t MENU_BACKGROUND_RGB[3] = {9, 16, 21};

// A pixel of a virtual-screen coordinate in the small window.
inline int ShotPx(float units)
{
    return (int)(units * SMALL_WINDOW_PIXELS_PER_UNIT);
}

// Text and bright marks: every channel well above the scene's greys.
inline bool IsLightPixel(const uint8_t* p)
{
    return p[0] > 160 && p[1] > 160 && p[2] > 160;
}

inline bool IsMenuBackgroundPixel(const uint8_t* p)
{
    return std::abs(p[0] - MENU_BACKGROUND_RGB[0]) <= 3 && std::abs(p[1] - MENU_BACKGROUND_RGB[1]) <= 3 &&
           std::abs(p[2] - MENU_BACKGROUND_RGB[2]) <= 3;
}

// Pixels of a rectangle (virtual units) of a small window's dump that pass a test.
inline int CountShotPixels(const WindowShot& s, float x0, float y0, float x1, float y1,
                           bool (*test)(const uint8_t*))
{
    int n = 0;
    for (int y = ShotPx(y0); y < ShotPx(y1) && y < s.height; y++)
        for (int x = ShotPx(x0); x < ShotPx(x1) && x < s.width; x++)
            if (test(s.At(x, y)))
                n++;
    return n;
}

// The pixels a rectangle (virtual units) covers in the small window.
inline int ShotArea(float x0, float y0, float x1, float y1)
{
    return (ShotPx(x1) - ShotPx(x0)) * (ShotPx(y1) - ShotPx(y0));
}
