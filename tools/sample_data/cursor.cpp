// texture/mouse01.png: the GUI's 32x32 pointer, an arrow with its tip at the
// top-left pixel, white with a black outline, transparent around it.

#include "sample_data.h"

#include <vector>

namespace {

constexpr int CURSOR_SIZE = 32;

// The arrow's outline in pixels, tip at (0, 0), clockwise.
const float ARROW[][2] = {
    {0, 0}, {0, 24}, {6, 18}, {11, 29}, {15, 27}, {10, 17}, {18, 17},
};
constexpr int ARROW_POINTS = sizeof(ARROW) / sizeof(ARROW[0]);

bool InsideArrow(float x, float y)
{
    bool inside = false;
    for (int i = 0, j = ARROW_POINTS - 1; i < ARROW_POINTS; j = i++) {
        const float xi = ARROW[i][0], yi = ARROW[i][1];
        const float xj = ARROW[j][0], yj = ARROW[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

}  // namespace

int WriteCursor(const SampleDataOptions& options)
{
    std::vector<uint8_t> rgba((size_t)CURSOR_SIZE * CURSOR_SIZE * 4, 0);
    for (int y = 0; y < CURSOR_SIZE; y++) {
        for (int x = 0; x < CURSOR_SIZE; x++) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            if (!InsideArrow(cx, cy))
                continue;
            // Outline: a pixel whose neighbour lies outside the arrow.
            const bool edge = !InsideArrow(cx - 1, cy) || !InsideArrow(cx + 1, cy) || !InsideArrow(cx, cy - 1) ||
                              !InsideArrow(cx, cy + 1);
            uint8_t* p = &rgba[((size_t)y * CURSOR_SIZE + x) * 4];
            const uint8_t v = edge ? 0 : 255;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return WritePngRgba(options.dataDir + "/texture/mouse01.png", CURSOR_SIZE, CURSOR_SIZE, rgba.data());
}
