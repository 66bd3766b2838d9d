// The sound set and the HRTF data set: small synthesized 16-bit mono WAV
// files under sound/ (tones, noise bursts, sweeps; one at 22050 Hz and one
// at 96000 Hz so the resampler has work), and default-48000.mhr written
// with the same layout the game reads.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/hrtf.h"
#include "foundation/safe_file.h"
#include "sample_data.h"
#include "world/binary_io.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// Kinds of synthesized sound.
enum class Shape { Tone, Noise, Sweep, Buzz };

struct SoundSpec {
    const char* name;
    Shape shape;
    double frequency;   // Hz (start of a sweep)
    double seconds;
    int rate;
    double decay;       // per second, 0 none (a loop)
};

const SoundSpec SOUNDS[] = {
    {"4cylinder.wav", Shape::Buzz, 46.875, 16 * 1024.0 / 48000, 48000, 0},   // 16 whole periods: a seamless loop
    {"tiresqueal.wav", Shape::Sweep, 1800, 0.5, 48000, 0},
    {"carcrash01.wav", Shape::Noise, 0, 0.6, 22050, 6},
    {"carcrash02.wav", Shape::Noise, 0, 0.5, 48000, 7},
    {"bullethitbody01.wav", Shape::Noise, 0, 0.12, 48000, 30},
    {"bullethitbody02.wav", Shape::Noise, 0, 0.1, 48000, 35},
    {"bullethitmetal01.wav", Shape::Tone, 2400, 0.2, 48000, 20},
    {"bullethitmetal02.wav", Shape::Tone, 3100, 0.2, 48000, 20},
    {"glassbreak01.wav", Shape::Noise, 0, 0.3, 96000, 12},
    {"phonering01.wav", Shape::Buzz, 440, 1.0, 48000, 0},
    {"reload01.wav", Shape::Noise, 0, 0.08, 48000, 40},
    {"gearshift01.wav", Shape::Noise, 0, 0.06, 48000, 50},
    {"modem.wav", Shape::Sweep, 1200, 0.8, 48000, 0},
    {"floppy.wav", Shape::Buzz, 90, 0.4, 48000, 4},
    {"shell_hit_cement.wav", Shape::Tone, 5200, 0.1, 48000, 45},
    {"helicopter02.wav", Shape::Buzz, 18, 1.0, 48000, 0},
    {"explosion01.wav", Shape::Noise, 0, 1.2, 48000, 3},
    {"factorywhistle.wav", Shape::Tone, 620, 1.5, 48000, 1},
};

uint32_t noiseState = 22222;
double Noise()
{
    noiseState = noiseState * 1664525u + 1013904223u;
    return (double)(noiseState >> 8) / (double)(1u << 23) - 1.0;
}

std::vector<int16_t> Synthesize(Shape shape, double frequency, double seconds, int rate, double decay)
{
    const int n = (int)(seconds * rate);
    std::vector<int16_t> s((size_t)n);
    double phase = 0;
    for (int i = 0; i < n; i++) {
        const double t = (double)i / rate;
        double f = frequency;
        if (shape == Shape::Sweep)
            f = frequency * (1.0 + 0.3 * std::sin(2 * PI * 3 * t));
        phase += 2 * PI * f / rate;
        double v = 0;
        switch (shape) {
        case Shape::Tone: v = std::sin(phase); break;
        case Shape::Sweep: v = std::sin(phase); break;
        case Shape::Noise: v = Noise(); break;
        case Shape::Buzz: v = std::fmod(phase / (2 * PI), 1.0) * 2 - 1; break;
        }
        const double envelope = decay > 0 ? std::exp(-decay * t) : 1.0;
        // A few milliseconds of fade-in keep one-shots from clicking.
        const double attack = decay > 0 ? std::min(1.0, t / 0.003) : 1.0;
        s[(size_t)i] = (int16_t)std::lround(v * envelope * attack * 12000);
    }
    return s;
}

int WriteWav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::string b;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; i++) b.push_back((char)(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { b.push_back((char)v); b.push_back((char)(v >> 8)); };
    const uint32_t dataBytes = (uint32_t)samples.size() * 2;
    b += "RIFF";
    u32(36 + dataBytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);                    // PCM
    u16(1);                    // mono
    u32((uint32_t)rate);
    u32((uint32_t)rate * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(dataBytes);
    for (int16_t v : samples)
        u16((uint16_t)v);
    return WriteTextFile(path, b);
}

// A spherical head: the far ear is shadowed (down to 0.3 of the near one)
// and delayed by (r / c)(theta + sin theta), at most about 30 samples.
int WriteHrtf(const std::string& path)
{
    static HrtfFile f;
    f = HrtfFile{};
    const char header[9] = "MinPHR01";
    for (int i = 0; i < 8; i++)
        f.header[i] = (uint8_t)header[i];
    f.rate = 48000;
    f.taps = 32;
    const int counts[9] = {1, 8, 16, 24, 24, 24, 16, 8, 1};
    f.elevations = 9;
    int r = 0;
    for (int e = 0; e < 9; e++) {
        f.azimuths[e] = counts[e];
        const double elevation = -PI / 2 + PI * e / 8;
        for (int a = 0; a < counts[e]; a++, r++) {
            const double azimuth = 2 * PI * a / counts[e];
            // The left ear's side: sin(azimuth) < 0 is to the left.
            const double lateral = -std::sin(azimuth) * std::cos(elevation);
            const double gain = 0.65 + 0.35 * lateral;
            // Newest input weighted by the last tap, a short tail behind it.
            f.coefficients[r * 32 + 31] = (int16_t)std::lround(gain * 30000);
            f.coefficients[r * 32 + 30] = (int16_t)std::lround(gain * 6000 * (1 - lateral) / 2);
            const double theta = std::asin(std::max(-1.0, std::min(1.0, -lateral)));
            const double delay = theta > 0 ? 0.0875 / 343 * (theta + std::sin(theta)) * 48000 : 0;
            f.delays[r] = (uint8_t)std::lround(delay);
        }
    }
    ByteBuffer buffer = {};
    BinaryStream s;
    BeginMemoryWriter(&s, &buffer);
    StreamHrtfFile(&s, &f);
    const int ok = !s.error && ZDSaveFile(path.c_str(), buffer.data, (size_t)buffer.size, SAVE_MODE_SHARED);
    FreeByteBuffer(&buffer);
    if (!ok)
        std::fprintf(stderr, "make_sample_data: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int WriteSounds(const SampleDataOptions& options)
{
    const std::string dir = options.dataDir + "/sound/";
    for (const SoundSpec& s : SOUNDS)
        if (!WriteWav(dir + s.name, Synthesize(s.shape, s.frequency, s.seconds, s.rate, s.decay), s.rate))
            return 0;
    // One shot per gun family, six variants each, pitched apart.
    const char* const families[] = {"ak47", "m16", "mp5", "uzi", "pistol"};
    for (int f = 0; f < 5; f++) {
        for (int k = 1; k <= 6; k++) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_fire%02d.wav", families[f], k);
            std::vector<int16_t> shot = Synthesize(Shape::Noise, 0, 0.25, 24000, 14 + 2 * f + k);
            if (!WriteWav(dir + name, shot, 24000))
                return 0;
        }
    }
    for (int k = 1; k <= 8; k++) {
        char name[64];
        std::snprintf(name, sizeof name, "ricochet%02d.wav", k);
        if (!WriteWav(dir + name, Synthesize(Shape::Sweep, 2000 + 300 * k, 0.3, 48000, 8), 48000))
            return 0;
    }
    return WriteHrtf(options.dataDir + "/" + HRTF_FILE_NAME);
}
