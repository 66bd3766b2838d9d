// The spoken signal of the voice tests: a tone under a slow envelope, and how
// closely what a listener decoded follows it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/voice.h"

// The codec settles over the first frames; the comparison leaves them out.
constexpr int VOICE_SIGNAL_SETTLE_FRAMES = 4;

// `frames` frames of a tone of the given pitch under a slow envelope, so that
// frames out of order or repeated do not line up with it.
inline std::vector<int16_t> VoiceTone(double hz, int frames)
{
    std::vector<int16_t> s((size_t)frames * VOICE_FRAME_SAMPLES);
    for (size_t i = 0; i < s.size(); i++) {
        const double t = (double)i / 48000;
        s[i] = (int16_t)(9000 * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)) * std::sin(2 * M_PI * hz * t));
    }
    return s;
}

// Best normalised correlation of decoded against spoken over the codec's
// look-ahead, leaving out the first frames.
inline double VoiceCorrelation(const std::vector<int16_t>& spoken, const std::vector<int16_t>& decoded)
{
    double best = 0;
    const size_t from = (size_t)VOICE_SIGNAL_SETTLE_FRAMES * VOICE_FRAME_SAMPLES;
    for (int lag = 0; lag < VOICE_FRAME_SAMPLES; lag++) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = from; i + (size_t)lag < decoded.size() && i < spoken.size(); i++) {
            const double x = spoken[i], y = decoded[i + (size_t)lag];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        if (xx > 0 && yy > 0)
            best = std::max(best, xy / std::sqrt(xx * yy));
    }
    return best;
}
