// The heading frames and the few of them kept for reuse.
#include "humans/body_frames.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int KEPT_HEADING_FRAMES = 8;

struct KeptHeadingFrame
{
    uint32_t yawBits;
    int32_t inUse;
    Mat3 frame;
};

KeptHeadingFrame keptHeadingFrames[KEPT_HEADING_FRAMES];
// The record the next new heading replaces, in turn.
int nextKeptHeadingFrame = 0;

constexpr int KEPT_FOOT_FRAMES = 8;

struct KeptFootFrame
{
    uint32_t headingBits;
    uint32_t pitchBits;
    int32_t inUse;
    Mat3 frame;
    Quat quat;
};

KeptFootFrame keptFootFrames[KEPT_FOOT_FRAMES];
int nextKeptFootFrame = 0;

Mat3 TurnHeadingFrame(float yaw)
{
    Mat3 m{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    const Vec3 up{0, 1, 0};
    ZDRotateAndNormalizeMat3(&m, &up, yaw);
    return m;
}

} // namespace

Mat3 HeadingFrame(float yaw)
{
    // By the bits, so that -0 and 0 (which turn alike) and every NaN stay
    // apart and each gets exactly its own turn's frame.
    uint32_t bits;
    std::memcpy(&bits, &yaw, sizeof bits);
    for (int k = 0; k < KEPT_HEADING_FRAMES; k++)
        if (keptHeadingFrames[k].inUse && keptHeadingFrames[k].yawBits == bits)
            return keptHeadingFrames[k].frame;
    KeptHeadingFrame* kept = &keptHeadingFrames[nextKeptHeadingFrame];
    nextKeptHeadingFrame = (nextKeptHeadingFrame + 1) % KEPT_HEADING_FRAMES;
    kept->yawBits = bits;
    kept->inUse = 1;
    kept->frame = TurnHeadingFrame(yaw);
    return kept->frame;
}

void FootFrame(float heading, float pitch, Mat3* frame, Quat* quat)
{
    // By the bits, like the heading frames.
    uint32_t headingBits;
    uint32_t pitchBits;
    std::memcpy(&headingBits, &heading, sizeof headingBits);
    std::memcpy(&pitchBits, &pitch, sizeof pitchBits);
    for (int k = 0; k < KEPT_FOOT_FRAMES; k++) {
        const KeptFootFrame& kept = keptFootFrames[k];
        if (kept.inUse && kept.headingBits == headingBits && kept.pitchBits == pitchBits) {
            *frame = kept.frame;
            *quat = kept.quat;
            return;
        }
    }
    KeptFootFrame* kept = &keptFootFrames[nextKeptFootFrame];
    nextKeptFootFrame = (nextKeptFootFrame + 1) % KEPT_FOOT_FRAMES;
    Mat3 m = HeadingFrame(heading);
    const Vec3 side = Mat3Row(m, 0);
    ZDRotateAndNormalizeMat3(&m, &side, -pitch);
    kept->headingBits = headingBits;
    kept->pitchBits = pitchBits;
    kept->inUse = 1;
    kept->frame = m;
    ZDMakeQuatFromMat3(&kept->quat, &m);
    *frame = kept->frame;
    *quat = kept->quat;
}

void ResetHeadingFrames()
{
    std::memset(keptHeadingFrames, 0, sizeof keptHeadingFrames);
    nextKeptHeadingFrame = 0;
    std::memset(keptFootFrames, 0, sizeof keptFootFrames);
    nextKeptFootFrame = 0;
}
