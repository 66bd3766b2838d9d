// Placeholder pictures for the HUD icons (and the voice marker mic.png): a coloured rounded tile per icon,
// with a darker inner mark, transparent corners. The colour follows the kind
// of item so that the icons can be told apart on screen.

#include "sample_data.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct IconSource {
    const char* file;
    int size;
    uint8_t r, g, b;
};

const IconSource ICONS[] = {
    {"icon-soccer_ball.png", 64, 240, 240, 240},
    {"icon-disk-white.png", 64, 230, 230, 230},
    {"icon-disk-black.png", 64, 40, 40, 40},
    {"icon-disk-green.png", 64, 40, 190, 60},
    {"icon-disk-blue.png", 64, 50, 90, 220},
    {"icon-disk-gold.png", 64, 230, 190, 40},
    {"icon-disk-red.png", 64, 210, 40, 40},
    {"icon-keyboard.png", 64, 150, 150, 160},
    {"icon-case-empty.png", 64, 120, 80, 40},
    {"icon-stack.png", 64, 60, 160, 60},
    {"icon-bandage.png", 64, 240, 220, 200},
    {"icon-pistol.png", 64, 90, 90, 100},
    {"icon-clip-pistol.png", 64, 130, 130, 90},
    {"icon-phone.png", 64, 70, 70, 90},
    {"icon-ak47.png", 64, 110, 80, 50},
    {"icon-clip-ak47.png", 64, 150, 120, 70},
    {"icon-m16.png", 64, 60, 70, 60},
    {"icon-clip-m16.png", 64, 100, 120, 90},
    {"icon-mp5.png", 64, 50, 50, 60},
    {"icon-clip-mp5.png", 64, 90, 90, 110},
    {"icon-uzi.png", 64, 70, 60, 60},
    {"icon-clip-uzi.png", 64, 120, 100, 100},
    {"icon-grenade.png", 64, 70, 110, 50},
    {"icon-key.png", 64, 220, 200, 80},
    {"icon_speaker.png", 32, 230, 230, 230},
    {"icon_talking.png", 32, 80, 230, 80},
    {"icon_muted.png", 32, 230, 60, 60},
    {"mic.png", 32, 200, 200, 210},   // the talking marker above players' heads
};

void PaintIcon(const IconSource& icon, std::vector<uint8_t>& rgba)
{
    const int n = icon.size;
    rgba.assign((size_t)n * n * 4, 0);
    const float radius = n * 0.2f;
    const float half = n * 0.5f;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const float cx = x + 0.5f, cy = y + 0.5f;
            // Rounded square with a one-pixel transparent margin.
            const float dx = std::fmax(std::fabs(cx - half) - (half - 1 - radius), 0.0f);
            const float dy = std::fmax(std::fabs(cy - half) - (half - 1 - radius), 0.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > radius)
                continue;
            uint8_t* p = &rgba[((size_t)y * n + x) * 4];
            // Inner mark: a diamond in a darker shade.
            const bool mark = std::fabs(cx - half) + std::fabs(cy - half) < n * 0.22f;
            const float shade = mark ? 0.55f : 1.0f;
            p[0] = (uint8_t)(icon.r * shade);
            p[1] = (uint8_t)(icon.g * shade);
            p[2] = (uint8_t)(icon.b * shade);
            p[3] = 255;
        }
    }
}

}  // namespace

int WriteIcons(const SampleDataOptions& options)
{
    int ok = 1;
    std::vector<uint8_t> rgba;
    for (const IconSource& icon : ICONS) {
        PaintIcon(icon, rgba);
        ok &= WritePngRgba(options.dataDir + "/texture/" + icon.file, icon.size, icon.size, rgba.data());
    }
    return ok;
}
